// Link commands: build a frame, and run bytes through the receiver.

#include "cli/Cli.h"
#include "link/Protocol.h"

#include <cstdio>
#include <optional>

namespace lumivex::cli {
namespace {

// Returns the value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character.
// Both parseHex and receive rely on that -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Hex byte pairs, blanks anywhere between pairs; nothing on a stray character
// or an odd digit count.
std::optional<QByteArray> parseHex(const QByteArray& text) {
    QByteArray out;
    // high holds the first digit of a pair until its second digit arrives, and is -1 between
    // pairs. For example, "0a ff" gives two bytes, while "0 a" fails at the blank.
    int high = -1;
    for (char c : text) {
        if (isBlank(c)) {
            if (high >= 0) {
                return std::nullopt;  // a pair split by a blank
            }
            continue;
        }
        const int v = hexValue(c);
        if (v < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            // The first digit is the high nibble. For example, 'a' then '5' gives 10*16+5 = 165,
            // which is 0xA5.
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) {
        return std::nullopt;
    }
    return out;
}

int frame(Context& ctx) {
    if (ctx.args.isEmpty()) {
        return usageError(QStringLiteral("usage: frame LETTER [HEX]"));
    }
    const QString letter = ctx.args[0];
    // Exactly one character, with a code of at most 0x7F, that is a letter: the code-point limit
    // is what restricts isLetter to A-Z and a-z.
    if (letter.size() != 1 || letter[0].unicode() > 0x7F || !letter[0].isLetter()) {
        return usageError(QStringLiteral("the command letter must be one ASCII letter"));
    }
    // The remaining arguments are joined with spaces, so "01 02" and "0102" give the same bytes.
    // With no HEX argument the data is empty, which is accepted.
    const std::optional<QByteArray> data = parseHex(ctx.args.mid(1).join(QLatin1Char(' ')).toLatin1());
    if (!data) {
        return usageError(QStringLiteral("the data must be hexadecimal byte pairs"));
    }
    // The whole frame, data plus kFrameOverhead, must stay at or below 65535 bytes.
    if (data->size() + kFrameOverhead > 65535) {
        return usageError(QStringLiteral("the data do not fit one frame"));
    }
    const QByteArray f = encodeFrame(*data, char(letter[0].unicode()));
    out(hexText(f));
    return kOk;
}

// Reads stdin one character at a time with the same pair rules as parseHex and feeds each complete
// byte to the FrameReceiver. position counts characters from 1, so errors point at the offending
// input character.
int receive(Context& ctx) {
    if (!ctx.args.isEmpty()) {
        return usageError(QStringLiteral("receive reads hex byte pairs from stdin and takes no arguments"));
    }
    FrameReceiver receiver;
    int high = -1;
    long long position = 0;
    for (;;) {
        const int ch = std::fgetc(stdin);
        if (ch == EOF) {
            break;
        }
        ++position;
        const char c = char(ch);
        if (isBlank(c)) {
            if (high >= 0) {
                err(QStringLiteral("a byte pair is split at input character %1").arg(position));
                return kFailed;
            }
            continue;
        }
        const int v = hexValue(c);
        if (v < 0) {
            err(QStringLiteral("not a hexadecimal digit at input character %1").arg(position));
            return kFailed;
        }
        if (high < 0) {
            high = v;
            continue;
        }
        receiver.feedByte(uint8_t(high * 16 + v));
        high = -1;
        if (receiver.frameReady) {
            out(hexText(QByteArrayView(receiver.buffer.data(), receiver.length)));
            // Flushing each frame at once lets a program reading through a pipe see it before the
            // input ends.
            std::fflush(stdout);
            // Clearing the flag after printing the first receiver.length bytes of the buffer means
            // the next completed frame is reported too.
            receiver.frameReady = false;
        }
    }
    if (high >= 0) {
        err(QStringLiteral("the input ends inside a byte pair"));
        return kFailed;
    }
    return kOk;
}

const Registrar r1({QStringLiteral("frame"), QStringLiteral("LETTER [HEX]"), frame, false});
const Registrar r2({QStringLiteral("receive"), QStringLiteral("(hex byte pairs on stdin)"), receive, false});

}  // namespace
}  // namespace lumivex::cli
