/*
 * Checks dispatchResponse, which reads a received frame buffer and its length and turns the answer
 * into LinkEvents signals and shared atomic values. A Recorder writes each signal as one text
 * line, so a case compares the whole ordered sequence of effects. Cases build frames with the test
 * frame helper. The short-answer test first passes them through a FrameReceiver, so bytes left by
 * an earlier, longer frame sit past the end of the short one.
 */
#include "link/LinkEvents.h"
#include "link/Protocol.h"
#include "linktexts/LinkTexts.h"
#include "tests/support/Frames.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace lumivex;
using lumivex::test::frame;
using lumivex::test::hex;
using lumivex::test::receiveAll;

namespace {

// Writes every effect of the dispatcher as one line of text, in order; the
// acknowledgement and the clock in the words a window gives them.
class Recorder {
public:
    // The connections have no context object, so they live as long as `e`. Each test creates its
    // Recorder after its LinkEvents and destroys it first.
    Recorder(LinkEvents& e, bool english) {
        QObject::connect(&e, &LinkEvents::answered, [this](char letter, char sub) {
            // A zero sub-command adds nothing: the log shows "answered A", but "answered K1" when
            // the sub-command is '1'.
            log << QStringLiteral("answered %1%2").arg(QChar::fromLatin1(letter)).arg(sub ? QString(QChar::fromLatin1(sub)) : QString());
        });
        QObject::connect(&e, &LinkEvents::acknowledged, [this] { log << "ack text OK!"; });
        QObject::connect(&e, &LinkEvents::ackNumberSet, [this](quint16 n) { log << QStringLiteral("ackNumber %1").arg(n); });
        QObject::connect(&e, &LinkEvents::fontChunkReplySet,
                         [this](quint32 n) { log << QStringLiteral("chunk size %1").arg(n); });
        QObject::connect(&e, &LinkEvents::firmwareReadySet, [this] { log << "firmware ready"; });
        QObject::connect(&e, &LinkEvents::deleteAcknowledged, [this] { log << "delete acked"; });
        QObject::connect(&e, &LinkEvents::paramsReadSet, [this] { log << "params read"; });
        // In the cases, width and height count units of eight pixels (08 04 gives 64x32, FE 40
        // gives 2032x512). The last three bytes are the firmware version: 03 00 11 reads 3.0.17. A
        // scan letter with no entry has index -1.
        QObject::connect(&e, &LinkEvents::screenParamsRead, [this](const ScreenParamsReadBack& p) {
            log << QStringLiteral("screen %1x%2 color %3 reverse %4 oe %5 scan %6/%7 mirror %8 138 %9 | %10")
                       .arg(p.width)
                       .arg(p.height)
                       .arg(p.colorIndex)
                       .arg(int(p.dataReverse))
                       .arg(p.oeIndex)
                       .arg(QChar::fromLatin1(p.scanValue))
                       .arg(p.scanIndex)
                       .arg(int(p.mirror))
                       .arg(int(p.use138))
                       .arg(firmwareVersionText(p));
        });
        // One line with every speed level, in order, separated by blanks.
        QObject::connect(&e, &LinkEvents::speedLevelsRead, [this](const SpeedLevels& s) {
            QStringList parts;
            for (int v : s.levels) {
                parts << QString::number(v);
            }
            log << "speeds " + parts.join(' ');
        });
        // `english` picks the weekday wording: a name in English where one exists, otherwise the
        // number.
        QObject::connect(&e, &LinkEvents::clockRead, [this, english](const CardClock& clock) {
            log << "clock " + clockText(clock, "Card time", "weekday", english);
        });
        // Each period prints as hour:minute=level, or as "-" when it is not in use. In the
        // by-period case, 06 1E F8 gives 6:30=248 and a group of FF bytes gives "-".
        QObject::connect(&e, &LinkEvents::brightnessRead, [this](const BrightnessReadBack& b) {
            QString line = QStringLiteral("brightness mode %1 level %2").arg(QChar::fromLatin1(b.mode)).arg(b.level);
            for (const auto& s : b.periods) {
                line += s.used ? QStringLiteral(" %1:%2=%3").arg(s.hour).arg(s.minute).arg(s.level)
                               : QStringLiteral(" -");
            }
            log << line;
        });
    }
    QStringList log;
};

// `english` only changes the clock line, and it is false unless a case says otherwise.
struct DispatchCase {
    const char* name;
    char letter;
    QByteArray data;
    QStringList expected;
    bool english = false;
};

}  // namespace

// Every answer letter: the frame as it comes from the card, and what the
// program does with it.
TEST(dispatchResponse, EveryAnswerLetter) {
    // Worked values from the cases: 'A' reads only the low byte (01 05 gives 5). 'R' reads two
    // bytes high first (01 02 gives 258). 'r' reads four bytes (00 00 0C 00 gives 3072). 'K' and
    // 'P' add the sub-command only for 31 to 33 with status 00. 'h' shows the year byte by its hex
    // digits (26 gives 2026) and the month in binary (0C gives 12). 'Q' only reports the answer,
    // and 'Z' and 'B' do nothing.
    const std::vector<DispatchCase> cases = {
        {"A program block", 'A', hex("00 07"), {"ackNumber 7", "answered A"}},
        {"A ignores the high byte", 'A', hex("01 05"), {"ackNumber 5", "answered A"}},
        {"R chunk number", 'R', hex("00 01 02"), {"ackNumber 258", "answered R"}},
        {"s chunk number", 's', hex("00 00 05"), {"ackNumber 5", "answered s"}},
        {"r chunk size", 'r', hex("00 00 00 0C 00"), {"chunk size 3072", "answered r"}},
        {"r large", 'r', hex("00 01 02 03 04"), {"chunk size 16909060", "answered r"}},
        {"S firmware ready", 'S', hex("00"), {"firmware ready", "answered S"}},
        {"D delete", 'D', hex("00"), {"delete acked", "answered D"}},
        {"G screen parameters written", 'G', hex("00"), {"ack text OK!", "answered G"}},
        {"g read back",
         'g',
         hex("00 08 04 31 31 30 61 31 0A 00 30 02 01 05"),
         {"screen 64x32 color 1 reverse 1 oe 0 scan a/10 mirror 1 138 1 | 固件版本： 2.1.05", "answered g",
          "params read"}},
        {"g scan q, 138 off",
         'g',
         hex("00 FE 40 30 30 31 71 30 0A 00 31 03 00 11"),
         {"screen 2032x512 color 0 reverse 0 oe 1 scan q/25 mirror 0 138 0 | 固件版本： 3.0.17", "answered g",
          "params read"}},
        {"g unknown scan value", 'g', hex("00 02 02 35 30 30 70 30 0A 00 30 01 02 03"),
         {"screen 16x16 color 5 reverse 0 oe 0 scan p/-1 mirror 0 138 1 | 固件版本： 1.2.03", "answered g",
          "params read"}},
        {"K screen off", 'K', hex("00 32"), {"ack text OK!", "answered K2"}},
        {"K screen on", 'K', hex("00 31"), {"ack text OK!", "answered K1"}},
        {"K restart", 'K', hex("00 33"), {"ack text OK!", "answered K3"}},
        {"K other status", 'K', hex("01 32"), {"ack text OK!", "answered K"}},
        {"K other sub-command", 'K', hex("00 39"), {"ack text OK!", "answered K"}},
        {"P all high", 'P', hex("00 31"), {"ack text OK!", "answered P1"}},
        {"P all low", 'P', hex("00 32"), {"ack text OK!", "answered P2"}},
        {"M speeds written", 'M', hex("00"), {"ack text OK!", "answered M"}},
        {"m speeds read", 'm', hex("00 01 02 1E 05 03"), {"speeds 1 2 30 5 3", "ack text OK!", "answered m"}},
        {"H clock set", 'H', hex("00"), {"ack text OK!", "answered H"}},
        {"h clock read", 'h', hex("00 26 0C 0D 0E 05 09 00"),
         {"clock Card time 2026-12-13  14:5:9 weekday 0", "answered h"}},
        {"h English weekday", 'h', hex("00 10 01 02 03 04 05 03"),
         {"clock Card time 2010-1-2  3:4:5 weekday Wed", "answered h"}, true},
        {"h English weekday without a name", 'h', hex("00 10 01 02 03 04 05 07"),
         {"clock Card time 2010-1-2  3:4:5 weekday 7", "answered h"}, true},
        {"I clock display", 'I', hex("00"), {"ack text OK!", "answered I"}},
        {"U brightness written", 'U', hex("00"), {"ack text OK!", "answered U"}},
        {"u by period", 'u', hex("00 33 06 1E F8 16 00 14 FF FF FF FF FF FF"),
         {"brightness mode 3 level 6 6:30=248 22:0=20 - -", "answered u"}},
        {"u fixed", 'u', hex("00 31 E8 00 00 00 00 00 00 00 00 00 00 00"),
         {"brightness mode 1 level 232 232:0=0 0:0=0 0:0=0 0:0=0", "answered u"}},
        {"O power schedule", 'O', hex("00"), {"ack text OK!", "answered O"}},
        {"Q rate", 'Q', hex("00"), {"answered Q"}},
        {"unknown letter", 'Z', hex("00 01 02"), {}},
        {"B has no answer", 'B', hex("00 01 02"), {}},
    };
    // Every case gets a fresh LinkEvents and Recorder, so no shared value or log line carries over
    // from the case before.
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkEvents events;
        Recorder rec(events, c.english);
        const QByteArray f = frame(c.letter, c.data);
        // The whole frame goes in, with its full size as the length.
        dispatchResponse(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), events);
        EXPECT_EQ(rec.log, c.expected);
    }
}

// The shared atomics keep the last answer's value for code that polls them rather than listening
// to signals.
TEST(dispatchResponse, SharedValues) {
    LinkEvents e;
    auto dispatch = [&](char letter, const char* data) {
        const QByteArray f = frame(letter, hex(data));
        dispatchResponse(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), e);
    };
    // 0xFFFF stands for "nothing acknowledged yet", before any answer arrives.
    EXPECT_EQ(e.ackNumber.load(), 0xFFFF);
    dispatch('A', "00 07");
    EXPECT_EQ(e.ackNumber.load(), 7);
    dispatch('R', "00 01 05");
    // Both bytes of the 'R' answer count, so 01 05 gives 0x0105 (261), where an 'A' answer would
    // give 5.
    EXPECT_EQ(e.ackNumber.load(), 0x0105);  // not program block 5
    dispatch('r', "00 00 00 0C 00");
    EXPECT_EQ(e.fontChunkReply.load(), 3072u);
    dispatch('S', "00");
    EXPECT_TRUE(e.firmwareReady.load());
    dispatch('D', "00");
    EXPECT_TRUE(e.deleteAcked.load());
    dispatch('g', "00 08 04 30 30 31 30 30 0A 00 30 02 01 05");
    EXPECT_TRUE(e.paramsRead.load());
}

// An answer shorter than its letter's layout is ignored: the missing bytes
// would otherwise come from whatever an earlier, longer frame left in the
// receive buffer.
TEST(dispatchResponse, ShortAnswersAreIgnoredNotReadFromStaleBytes) {
    struct ShortCase {
        char letter;
        int dataBytes;  // one less than the layout
    };
    // Each entry is one byte short. The full layouts are 'A' 2, 'R' 3, 's' 3, 'r' 5, 'g' 14, 'K'
    // 2, 'P' 2, 'm' 6, 'h' 8 and 'u' 14 data bytes.
    const std::vector<ShortCase> cases = {{'A', 1}, {'R', 2}, {'s', 2}, {'r', 4}, {'g', 13},
                                          {'K', 1}, {'P', 1}, {'m', 5}, {'h', 7}, {'u', 13}};
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        FrameReceiver r;
        LinkEvents e;
        Recorder rec(e, false);
        // A long frame fills the buffer with 0x33, then the short one arrives.
        receiveAll(r, frame('x', QByteArray(40, '\x33')));
        QByteArray data(c.dataBytes, '\0');
        const auto got = receiveAll(r, frame(c.letter, data));
        ASSERT_EQ(got.size(), 1u);
        // Dispatching straight from the receiver's buffer with its length leaves the stale 0x33
        // bytes within reach just beyond the frame.
        dispatchResponse(r.buffer.data(), r.length, e);
        EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join(" / ").toStdString();
        // Besides the empty log, no shared value may leave its starting state.
        EXPECT_EQ(e.ackNumber.load(), 0xFFFF);
        EXPECT_EQ(e.fontChunkReply.load(), 0u);
        EXPECT_FALSE(e.paramsRead.load());

        // With the full layout the same letter acts.
        data.append('\0');
        receiveAll(r, frame(c.letter, data));
        dispatchResponse(r.buffer.data(), r.length, e);
        EXPECT_FALSE(rec.log.isEmpty());
    }
}
