#pragma once

// A dialog button that shows whether the card answered its command: sky blue
// (RGB 166, 202, 240) when the command is sent, white when the answer comes.
// A button that stays blue tells the operator that no answer came.
//
//     auto* mark = new AnswerMark(sendButton, link.events(), 'K', '2');
//     ...  mark->sent(); link.send(screenControlCommand(ScreenControl::Off));

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace lumivex {

class LinkEvents;

class AnswerMark : public QObject {
    Q_OBJECT
public:
    // `button` turns white when the card answers `letter` (with `sub` for the
    // commands that carry one: 'K' and 'P'). The mark is a child of the button.
    AnswerMark(QAbstractButton* button, LinkEvents& events, char letter, char sub = 0);

    // The command has been sent: sky blue.
    void sent();
    // The answer has come: white.
    void answered();

    static const char* sentStyle();
    static const char* answeredStyle();

private:
    QPointer<QAbstractButton> m_button;
};

}  // namespace lumivex
