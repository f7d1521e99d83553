#pragma once

// The program file a card reads from a USB drive at power-up
// ("tobedisp.qxs"): a 1,024-byte header with the screen's size and the
// settings the card may take over, then one record of R bytes per transfer
// block of the chosen programs (the block's frame cut or padded to R).
//
// Every section of the header that the card may take over has its own
// update flag; its record bytes come from the same encoders as the card
// commands that carry them ('G', 'M', 'U', 'O', 'I'), so the file and the
// link never disagree.

#include "link/CardCommands.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace lumivex {

constexpr int kUdiskHeaderSize = 1024;
// A record never reaches into the next transfer block.
constexpr int kUdiskMaxRecordSize = 16384;
// The header counts the records in one byte.
constexpr int kUdiskMaxRecords = 255;

inline QString udiskFileName() { return QStringLiteral("tobedisp.qxs"); }

// Offsets of the header's fields.
namespace udisk_header {
constexpr int kMagic = 0;            // "*qexil*"
constexpr int kTimeStamp = 7;        // 8 bytes, big-endian milliseconds since 1899-12-30
constexpr int kFiller = 15;          // twelve 'a'
constexpr int kRecordCount = 27;     // low 8 bits
constexpr int kWidth = 28;           // width / 8
constexpr int kHeight = 29;          // height / 8
constexpr int kColor = 30;           // 0 single colour, 1 two colours
constexpr int kParamsFlag = 31;      // then reverse, OE, scan, mirror, 138 at 32 .. 36
constexpr int kSpeedsFlag = 37;      // then the five speed levels at 38 .. 42
constexpr int kBrightnessFlag = 50;  // then the 13-byte brightness schedule at 51 .. 63
constexpr int kPowerFlag = 70;       // then the 9-byte power schedule at 71 .. 79
constexpr int kClockFlag = 90;       // then the 9-byte clock display at 91 .. 99
}  // namespace udisk_header

// The screen as its stored row gives it: pixels and colour code (0 single,
// 1 two colours).
struct UdiskScreen {
    int width = 0;
    int height = 0;
    int color = 0;
};

// What the operator chose in the wizard: each section with the flag that
// tells the card to take it over. A section whose flag is clear is still
// written; the card ignores it.
struct UdiskSettings {
    bool updateParams = false;
    // Only reverse, OE, scan mode, mirror and the 138 decoder are taken;
    // the size and colour always come from the screen's row.
    ScreenParameters params;
    bool updateSpeeds = false;
    SpeedLevels speeds;
    bool updateBrightness = false;
    BrightnessSchedule brightness;
    bool updatePower = false;
    PowerSchedule power;
    bool updateClock = false;
    TimeDisplaySettings clock;
};

// Bytes per record: width x height x (colour + 1) / 8 + 100, so a bitmap
// page's frame always fits its record.
int udiskRecordSize(const UdiskScreen& screen);

// Local date and time as milliseconds since 1899-12-30 00:00.
qint64 udiskTimeStamp(const QDateTime& localTime);

// The 1,024-byte header for `recordCount` records written at `localTime`.
QByteArray buildUdiskHeader(const UdiskScreen& screen, const UdiskSettings& settings, int recordCount,
                            const QDateTime& localTime);

// Why the file cannot be made, as a value; udiskProblemText
// (words/MediaTexts.h) words it.
struct UdiskProblem {
    enum class Kind {
        None,
        RecordTooLarge,  // a record of `screen` needs `recordSize` bytes, past kUdiskMaxRecordSize
        TooManyRecords,  // `recordCount` records, past kUdiskMaxRecords
        PowerSchedule,   // the power schedule cannot be written: `power`
    };
    Kind kind = Kind::None;
    UdiskScreen screen;
    int recordSize = 0;
    int recordCount = 0;
    PowerSchedule::Problem power = PowerSchedule::Problem::None;

    bool isNone() const { return kind == Kind::None; }
};

// Why the file cannot be made, or none when it can. A file needs at least
// one block (no records: nothing to do, and no problem either).
UdiskProblem udiskFileProblem(const UdiskScreen& screen, const UdiskSettings& settings, int recordCount);

// The whole file for the compiled blocks of the chosen programs: header and
// one record per whole block. Nothing, with why in `problem` (none when
// there is simply nothing to write), when it cannot be made.
std::optional<QByteArray> buildUdiskProgramFile(QByteArrayView blocks, const UdiskScreen& screen,
                                                const UdiskSettings& settings, const QDateTime& localTime,
                                                UdiskProblem* problem = nullptr);

}  // namespace lumivex
