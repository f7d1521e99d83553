// 'H' sets the card's clock (ClockSetting in link/CardCommands.h); 'h'
// reads it back.

#include "link/commands/CommandParts.h"
#include "link/commands/VerbArguments.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace lumivex {

// Byte 1 holds the year within the century as two BCD digits, e.g. 0x24 gives 2000 + 2*10 + 4 =
// 2024; bytes 2 to 7 are month, day, hour, minute, second and weekday as plain numbers.
std::optional<CardClock> decodeCardClock(const FrameView& f) {
    if (!answerFits(f, {'h'})) {
        return std::nullopt;
    }
    CardClock c;
    // A digit above 9 makes the year invalid (see valid()).
    c.year = (f.d(1) >> 4) > 9 || (f.d(1) & 0x0F) > 9 ? 0 : 2000 + (f.d(1) >> 4) * 10 + (f.d(1) & 0x0F);
    c.month = f.d(2);
    c.day = f.d(3);
    c.hour = f.d(4);
    c.minute = f.d(5);
    c.second = f.d(6);
    c.weekday = f.d(7);
    return c;
}

// A year of 0, which the decoder uses to mark a bad BCD digit, fails the year test; the weekday
// must be 0 to 6, the range readClock's reply sends.
bool CardClock::valid() const {
    return year >= 2000 && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second) && weekday >= 0 &&
           weekday <= 6;
}

namespace commands {

const CommandSpec& setClock() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'H';
        c.meaning = "set the card clock";
        c.dataLength = 8;
        c.minDataLength = 8;
        c.answerLetter = 'H';
        c.answerMinDataLength = 0;
        c.onAnswer = acknowledgedInPane;
        c.reply = [](CardState& card, QByteArrayView data) -> std::optional<CardReply> {
            // The command's first byte is the year as a plain offset from 2000, not BCD, followed
            // by month, day, hour, minute and second; the last two of the eight bytes are not read
            // here.
            auto d = [&](int k) { return uint8_t(data[k]); };
            const QDate date(2000 + d(0), d(1), d(2));
            const QTime time(d(3), d(4), d(5));
            if (date.isValid() && time.isValid()) {
                // The card keeps only the offset from the computer's clock, so clock() keeps
                // running from the set moment; e.g. a moment one hour ahead stores 3600. An
                // invalid date or time leaves the offset as it was but is still acknowledged.
                card.clockOffsetSecs = QDateTime::currentDateTime().secsTo(QDateTime(date, time));
            }
            return acknowledge('H');
        };
        c.cardVerbs = {
            {QStringLiteral("time-set"), {}, {}, 5,
             [](const QStringList& a) {
                 // With no arguments the verb sets the card to the computer's current time; any
                 // argument gives the default Built, a usage error with no message.
                 return a.isEmpty() ? CommandVerb::Built{clockCommand(ClockSetting::fromDateTime(
                                                             QDateTime::currentDateTime())),
                                                         {}, true}
                                    : CommandVerb::Built{};
             }},
        };
        c.encodeVerbs = {
            {QStringLiteral("clock"), QStringLiteral("\"YYYY-MM-DD HH:MM:SS\""), {}, 3,
             [](const QStringList& a) {
                 if (a.size() != 1) {
                     return CommandVerb::Built{};
                 }
                 const QDateTime moment = QDateTime::fromString(a[0], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                 // The years stop at 2255, the highest a year byte counted from 2000 can reach,
                 // which is how the virtual card reads it.
                 if (!moment.isValid() || moment.date().year() < 2000 || moment.date().year() > 2255) {
                     return CommandVerb::Built{
                         std::nullopt,
                         QStringLiteral("the clock is \"YYYY-MM-DD HH:MM:SS\" in the years 2000 to 2255"), true};
                 }
                 return CommandVerb::Built{clockCommand(ClockSetting::fromDateTime(moment)), {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

const CommandSpec& readClock() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'h';
        c.meaning = "read the card clock";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'h';
        c.answerMinDataLength = 8;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            // Returning 0 means the answer confirms no sub-command.
            const CardClock clock = *decodeCardClock(f);
            emit events.clockRead(clock);
            return char(0);
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            const QDateTime now = card.clock();
            // The year goes out as two BCD digits of the year within the century, e.g. 2025 gives
            // y = 25 and (2 << 4) | 5 = 0x25. The % 10 on the tens keeps a later year to two
            // digits, so 2125 is also sent as 0x25.
            const int y = now.date().year() - 2000;
            const int bcd = ((y / 10) % 10) << 4 | (y % 10);
            // Qt counts Monday as 1 and Sunday as 7; % 7 turns Sunday into 0, giving the 0 to 6
            // range that valid() expects.
            return CardReply{'h', replyBytes({0, bcd, now.date().month(), now.date().day(), now.time().hour(),
                                              now.time().minute(), now.time().second(), now.date().dayOfWeek() % 7})};
        };
        c.cardVerbs = {
            {QStringLiteral("time-get"), {}, {}, 6,
             [](const QStringList& a) {
                 return a.isEmpty() ? CommandVerb::Built{readClockCommand(), {}, true} : CommandVerb::Built{};
             }},
        };
        c.print = [](const CardAnswer& answer) {
            const CardClock clock = answer.clock().value_or(CardClock{});
            if (!clock.valid()) {
                return std::optional<QList<QStringList>>();
            }
            // One record: the date and time, with arg(year) filling %1 and the five two-digit
            // fields filling %2 to %6, followed by the weekday number.
            return std::optional<QList<QStringList>>(QList<QStringList>{{QStringLiteral("%1-%2-%3 %4:%5:%6")
                                           .arg(clock.year)
                                           .arg(verbs::twoDigits(clock.month), verbs::twoDigits(clock.day),
                                                verbs::twoDigits(clock.hour), verbs::twoDigits(clock.minute),
                                                verbs::twoDigits(clock.second)),
                                       QString::number(clock.weekday)}});
        };
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
