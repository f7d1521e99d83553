// 'G' writes the screen parameters (ScreenParameters in link/CardCommands.h,
// shared with the U-disk file); 'g' reads them back with the firmware version.

#include "link/commands/CommandParts.h"
#include "link/FirmwareVersion.h"
#include "link/commands/VerbArguments.h"

namespace lumivex {

// The 'g' answer holds a status at d(0), width and height in units of 8 (d(1) = 16 gives 128),
// ASCII digits for colour and OE, '1' flags for reverse and mirror, the scan value character, and
// firmware bytes at d(11) to d(13); d(8) and d(9) are not read.
std::optional<ScreenParamsReadBack> decodeScreenParams(const FrameView& f) {
    if (!answerFits(f, {'g'})) {
        return std::nullopt;
    }
    ScreenParamsReadBack p;
    p.width = f.d(1) * 8;
    p.height = f.d(2) * 8;
    p.colorIndex = int(f.d(3)) - '0';
    p.dataReverse = f.d(4) == '1';
    p.oeIndex = int(f.d(5)) - '0';
    p.scanValue = char(f.d(6));
    p.scanIndex = scanModeIndexForValue(p.scanValue);
    p.mirror = f.d(7) == '1';
    // Inverted against the other flags: use138 is true when the byte is '0'.
    p.use138 = f.d(10) == '0';
    p.firmware = {f.d(11), f.d(12), f.d(13)};
    return p;
}

// A zero size, a colour or OE byte outside '0' and '1' (a '2' gives index 2), or a scan value that
// scanModeIndexForValue does not know (negative index) makes the read-back invalid.
bool ScreenParamsReadBack::valid() const {
    return width > 0 && height > 0 && (colorIndex == 0 || colorIndex == 1) && (oeIndex == 0 || oeIndex == 1) &&
           scanIndex >= 0;
}

namespace commands {

const CommandSpec& writeScreenParameters() {
    static const CommandSpec spec = [] {
        // recordWrite builds the 'G' spec around screenRecord, the same bytes the 'g' reply sends
        // back after its status byte.
        CommandSpec c = recordWrite('G', "write screen parameters", 10, &CardState::screenRecord);
        c.encodeVerbs = {
            {QStringLiteral("params"), QStringLiteral("W H COLOR REVERSE OE SCAN MIRROR USE138"), {}, 5,
             [](const QStringList& a) {
                 // Exactly eight arguments; any other count returns an empty Built with no usage
                 // text.
                 if (a.size() != 8) {
                     return CommandVerb::Built{};
                 }
                 // As the screen-parameter dialog sets them: widths in steps of 16,
                 // heights in steps of 8 (the card takes both as multiples of 8).
                 const auto width = verbs::stepped(verbs::number(a[0], 16, 2032), 16);
                 // Range is checked before the step: width 130 is in range but not a multiple of
                 // 16, so it fails, while height 24 passes; anything below 16 fails the range.
                 const auto height = verbs::stepped(verbs::number(a[1], 16, 512), 8);
                 const auto color = verbs::digit(a[2], 0, 1);
                 const auto reverse = verbs::digit(a[3], 0, 1);
                 const auto oe = verbs::digit(a[4], 0, 1);
                 // The scan argument must be a single character that names a known scan mode.
                 const bool scanOk = a[5].size() == 1 && scanModeIndexForValue(char(a[5][0].unicode())) >= 0;
                 const auto mirror = verbs::digit(a[6], 0, 1);
                 const auto use138 = verbs::digit(a[7], 0, 1);
                 // Any bad field returns the one usage text rather than naming the field.
                 if (!width || !height || !color || !reverse || !oe || !scanOk || !mirror || !use138) {
                     return CommandVerb::Built{
                         std::nullopt,
                         QStringLiteral("params takes W 16-2032 in steps of 16, H 16-512 in steps of 8, COLOR 0|1, "
                                        "REVERSE 0|1, OE 0|1, SCAN (a scan mode's value 0-9, a-o, q, r), MIRROR 0|1, "
                                        "USE138 0|1"),
                         true};
                 }
                 ScreenParameters p;
                 p.width = *width;
                 p.height = *height;
                 p.colorIndex = *color;
                 p.dataReverse = *reverse == 1;
                 p.oeIndex = *oe;
                 p.scanValue = char(a[5][0].unicode());
                 p.mirror = *mirror == 1;
                 p.use138 = *use138 == 1;
                 return CommandVerb::Built{screenParametersCommand(p), {}, true};
             }},
        };
        return c;
    }();
    return spec;
}

const CommandSpec& readScreenParameters() {
    static const CommandSpec spec = [] {
        CommandSpec c;
        c.letter = 'g';
        c.meaning = "read screen parameters and firmware version";
        c.dataLength = 1;
        c.minDataLength = 1;
        c.answerLetter = 'g';
        c.answerMinDataLength = 14;
        c.onAnswer = [](const FrameView& f, LinkEvents& events) {
            // Emits the decoded read-back and returns 0, since a read confirms no sub-command.
            emit events.screenParamsRead(*decodeScreenParams(f));
            return char(0);
        };
        // Set last, after the read-back is shown: detection stops at this flag.
        c.afterAnswered = [](LinkEvents& events) {
            // The flag is stored before the signal, so a slot that reads paramsRead already sees
            // true.
            events.paramsRead.store(true);
            emit events.paramsReadSet();
        };
        c.reply = [](CardState& card, QByteArrayView) -> std::optional<CardReply> {
            // Mirrors the decoder's layout: status 0, the stored 'G' record, then three firmware
            // bytes, so a 10-byte record puts the firmware at d(11) to d(13).
            QByteArray out = replyBytes({0});
            out += card.screenRecord;
            out += replyBytes({card.firmwareVersion[0], card.firmwareVersion[1], card.firmwareVersion[2]});
            return CardReply{'g', out};
        };
        c.cardVerbs = {
            {QStringLiteral("params-get"), {}, {}, 7,
             [](const QStringList& a) {
                 // Takes no arguments; any argument returns an empty Built.
                 return a.isEmpty() ? CommandVerb::Built{readScreenParametersCommand(), {}, true}
                                    : CommandVerb::Built{};
             }},
        };
        c.print = [](const CardAnswer& answer) {
            const ScreenParamsReadBack p = answer.screenParams().value_or(ScreenParamsReadBack{});
            // No read-back, or one that valid() rejects, prints nothing (an empty optional).
            if (!p.valid()) {
                return std::optional<QList<QStringList>>();
            }
            // One name/value row per field: flags print as 1 or 0, scan as its character, and
            // firmware through firmwareVersion.
            return std::optional<QList<QStringList>>(QList<QStringList>{
                {QStringLiteral("width"), QString::number(p.width)},
                {QStringLiteral("height"), QString::number(p.height)},
                {QStringLiteral("color"), QString::number(p.colorIndex)},
                {QStringLiteral("reverse"), verbs::flag(p.dataReverse)},
                {QStringLiteral("oe"), QString::number(p.oeIndex)},
                {QStringLiteral("scan"), QString(QChar::fromLatin1(p.scanValue))},
                {QStringLiteral("mirror"), verbs::flag(p.mirror)},
                {QStringLiteral("use138"), verbs::flag(p.use138)},
                {QStringLiteral("firmware"), firmwareVersion(p)},
            });
        };
        return c;
    }();
    return spec;
}

}  // namespace commands
}  // namespace lumivex
