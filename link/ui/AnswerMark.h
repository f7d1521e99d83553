#pragma once

// A dialog button that shows whether the card answered its command: sky blue
// (RGB 166, 202, 240) when the command is sent, white when the answer comes.
// A button that stays blue tells the operator that no answer came.
//
//     const CardCommand off = screenControlCommand(ScreenControl::Off);
//     auto* mark = new AnswerMark(sendButton, link.events(), off);
//     ...  mark->sent(); link.send(off);
//
// A button whose command's data changes binds to the command itself:
//     new AnswerMark(sendButton, link.events(), commands::setBrightness());

#include <QObject>
#include <QPointer>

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

    static const char* sentStyle();
    static const char* answeredStyle();

private:
    void watch(LinkEvents& events, char letter, char sub);

    QPointer<QAbstractButton> m_button;
};

}  // namespace lumivex
