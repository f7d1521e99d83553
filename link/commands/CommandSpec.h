#pragma once

// One card command as the whole program knows it, in one place: its letter
// and data layout, the card's answer (its letter, the least data it carries,
// what it does on the link), the sub-command an answer must confirm, what
// the virtual card keeps and answers, and the command line's verbs with
// their arguments and the printout of the answer.
//
// Each command (or the write and read commands of one record) lives in a
// file of its own in this folder (`Brightness.cpp`), its encoder beside it
// or in `link/CardCommands.h` for the records the U-disk file shares; the
// table (`CommandTable.cpp`) lists them once. The dispatcher, the virtual
// card and `lumivex-cli card` / `encode` go by the table; a dialog binds its
// button to a command, never to a letter.

#include "link/CardAnswer.h"
#include "link/CardCommands.h"
#include "link/Protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumivex {

class CardState;
class LinkEvents;

// What the virtual card answers to one command.
struct CardReply {
    char letter = 0;
    QByteArray data;              // never empty: a frame without data cannot be received
    int32_t switchBaudAfter = 0;  // 'Q': the rate the card takes after answering
};

// A verb of `lumivex-cli card` or `lumivex-cli encode` and the command it
// builds from its arguments.
struct CommandVerb {
    struct Built {
        std::optional<CardCommand> command;
        QString error;       // why not
        bool usage = true;   // the error is a usage error (else a refused value)
        // A power schedule the card cannot take (the words are the caller's).
        PowerSchedule::Problem refusal = PowerSchedule::Problem::None;
    };
    QString name;            // "brightness-set"
    QString arguments;       // "fixed LEVEL | auto | schedule HH:MM=LEVEL..."
    QString shortArguments;  // in the command list of the help text ("..."); the arguments when empty
    int rank = 0;            // place in the lists of verbs
    std::function<Built(const QStringList& arguments)> build;

    QString usageLine() const { return arguments.isEmpty() ? name : name + QLatin1Char(' ') + arguments; }
    QString shortLine() const {
        const QString a = shortArguments.isEmpty() ? arguments : shortArguments;
        return a.isEmpty() ? name : name + QLatin1Char(' ') + a;
    }
};

struct CommandSpec {
    char letter = 0;
    const char* meaning = "";
    int dataLength = -1;     // fixed data count, or -1 when it depends on the content
    int minDataLength = 0;   // the least data the command carries

    // The card's answer: its letter (0 for a command it does not answer) and
    // the least data bytes it must carry to be acted on (0 for an answer
    // whose data is not read, which still must be listed to be acted on).
    char answerLetter = 0;
    int answerMinDataLength = 0;
    // What the answer does on the link: the shared values workers wait on
    // and the signals of LinkEvents. Returns the sub-command the answer
    // confirms ('K', 'P'), else 0. Runs on the receiving thread.
    std::function<char(const FrameView& answer, LinkEvents& events)> onAnswer;
    // Runs after `answered` was emitted ('g': detection stops at its flag).
    std::function<void(LinkEvents& events)> afterAnswered;
    // The sub-command an answer must confirm for this command, 0 when any
    // answer of its letter does.
    std::function<char(const CardCommand& command)> confirms;

    // The virtual card: what it keeps and answers. Nothing for a command it
    // does not answer.
    std::function<std::optional<CardReply>(CardState& card, QByteArrayView data)> reply;

    // The command line: verbs of `card` and `encode`, and the records a
    // `card` verb prints once the card answered.
    QList<CommandVerb> cardVerbs;
    QList<CommandVerb> encodeVerbs;
    // Nothing when the answer holds a field outside its range.
    std::function<std::optional<QList<QStringList>>(const CardAnswer& answer)> print;

    char confirmedSub(const CardCommand& command) const { return confirms ? confirms(command) : 0; }
};

// The table: every command the program sends, in the order of the command
// line's lists.
const std::vector<const CommandSpec*>& commandSpecs();
// The command of a letter; null for a letter the program does not send.
const CommandSpec* commandSpec(char letter);
// The command whose answer has this letter; null for a letter the program
// does not understand.
const CommandSpec* answerSpec(char letter);

}  // namespace lumivex
