/*
 * Colours a dialog button by the progress of one card command. sent() paints it and starts a
 * single-shot timer; a matching answered event stops the timer and paints the button white; if the
 * timer expires, noAnswer reports the button as unanswered. watch wires both, matching the answer
 * letter and sub-command.
 */
#include "link/ui/AnswerMark.h"

#include "link/LinkEvents.h"
#include "link/commands/CommandSpec.h"

#include <QAbstractButton>

namespace lumivex {

const char* AnswerMark::sentStyle() { return "background-color: rgb(166, 202, 240);"; }
const char* AnswerMark::answeredStyle() { return "background-color: white;"; }

AnswerMark::AnswerMark(QAbstractButton* button, LinkEvents& events, const CardCommand& command)
    : QObject(button), m_button(button), m_events(events) {
    // With no spec for the letter nothing is connected: sent() still paints the button, but no
    // answer or timeout is reported.
    const CommandSpec* spec = commandSpec(command.letter);
    if (spec) {
        watch(spec->answerLetter, spec->confirmedSub(command));
    }
}

AnswerMark::AnswerMark(QAbstractButton* button, LinkEvents& events, const CommandSpec& command)
    : QObject(button), m_button(button), m_events(events) {
    // Sub 0 matches the answers whose onAnswer confirms no sub-command.
    watch(command.answerLetter, 0);
}

void AnswerMark::watch(char letter, char sub) {
    LinkEvents& events = m_events;
    m_noAnswer.setSingleShot(true);
    m_noAnswer.setInterval(kNoAnswerMs);
    connect(&m_noAnswer, &QTimer::timeout, this, &AnswerMark::noAnswer);
    connect(&events, &LinkEvents::answered, this, [this, letter, sub](char l, char s) {
        // Both must match, so a 'K' answer confirming '2' does not whiten a button that sent '1'.
        if (l == letter && s == sub) {
            answered();
        }
    });
}

void AnswerMark::sent() {
    if (m_button) {
        m_button->setStyleSheet(QString::fromLatin1(sentStyle()));
    }
    m_noAnswer.start();
}

void AnswerMark::answered() {
    m_noAnswer.stop();
    if (m_button) {
        m_button->setStyleSheet(QString::fromLatin1(answeredStyle()));
    }
}

void AnswerMark::reset() {
    m_noAnswer.stop();
    if (m_button) {
        m_button->setStyleSheet(QString());
    }
}

void AnswerMark::noAnswer() {
    if (!m_button) {
        return;
    }
    // Named by its window and button: several dialogs have a "发送".
    QString what = m_button->text().remove(QLatin1Char('&'));
    const QString window = m_button->window()->windowTitle();
    if (!window.isEmpty()) {
        what = window + QStringLiteral(" / ") + what;
    }
    emit m_events.commandUnanswered(what);
}

}  // namespace lumivex
