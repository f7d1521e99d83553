#pragma once

// A dialog button that shows whether the card answered its command: sky blue
// (RGB 166, 202, 240) when the command is sent, white when the answer comes.
// A button that stays blue tells the operator that no answer came; after
// kNoAnswerMs without an answer the result pane also says so in words.
//
//     const CardCommand off = screenControlCommand(ScreenControl::Off);
//     auto* mark = new AnswerMark(sendButton, link.events(), off);
//     ...  mark->sent(); link.send(off);
//
// A button whose command's data changes binds to the command itself:
//     new AnswerMark(sendButton, link.events(), commands::setBrightness());

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;

namespace lumivex {

class LinkEvents;
struct CardCommand;
struct CommandSpec;

class AnswerMark : public QObject {
    Q_OBJECT
public:
    // `button` turns white when the card answers `command` (for the display
    // and output-test commands: confirms its sub-command). The mark is a
    // child of the button.
    AnswerMark(QAbstractButton* button, LinkEvents& events, const CardCommand& command);
    // The same for any answer of the command (one that confirms no sub-command).
    AnswerMark(QAbstractButton* button, LinkEvents& events, const CommandSpec& command);

    // The command has been sent: sky blue.
    void sent();
    // The answer has come: white.
    void answered();
    // The command did not go (the dialog refused its values): no colour.
    void reset();

    // How long the card has to answer before the result pane says it did not.
    static constexpr int kNoAnswerMs = 3000;
    void setNoAnswerMs(int ms) { m_noAnswer.setInterval(ms); }

    static const char* sentStyle();
    static const char* answeredStyle();

private:
    void watch(char letter, char sub);
    void noAnswer();

    QPointer<QAbstractButton> m_button;
    LinkEvents& m_events;
    QTimer m_noAnswer;
};

}  // namespace lumivex
