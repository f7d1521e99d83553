#include "link/ui/AnswerMark.h"

#include "link/LinkEvents.h"
#include "link/commands/CommandSpec.h"

#include <QAbstractButton>

namespace lumivex {

const char* AnswerMark::sentStyle() { return "background-color: rgb(166, 202, 240);"; }
const char* AnswerMark::answeredStyle() { return "background-color: white;"; }

AnswerMark::AnswerMark(QAbstractButton* button, LinkEvents& events, const CardCommand& command)
    : QObject(button), m_button(button) {
    const CommandSpec* spec = commandSpec(command.letter);
    if (spec) {
        watch(events, spec->answerLetter, spec->confirmedSub(command));
    }
}

AnswerMark::AnswerMark(QAbstractButton* button, LinkEvents& events, const CommandSpec& command)
    : QObject(button), m_button(button) {
    watch(events, command.answerLetter, 0);
}

void AnswerMark::watch(LinkEvents& events, char letter, char sub) {
    connect(&events, &LinkEvents::answered, this, [this, letter, sub](char l, char s) {
        if (l == letter && s == sub) {
            answered();
        }
    });
}

void AnswerMark::sent() {
    if (m_button) {
        m_button->setStyleSheet(QString::fromLatin1(sentStyle()));
    }
}

void AnswerMark::answered() {
    if (m_button) {
        m_button->setStyleSheet(QString::fromLatin1(answeredStyle()));
    }
}

}  // namespace lumivex
