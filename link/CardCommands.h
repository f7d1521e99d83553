#pragma once

// The commands the program sends to the card, each built by one typed
// function from what it means; no caller writes data bytes by hand.
//
// The records the card keeps (screen parameters, speed levels, clock display,
// brightness and power schedules) are plain structs whose encode() gives the
// bytes the card takes, so the U-disk file can embed the same bytes.

#include "link/Choices.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace lumivex {

// One command ready for sendCommand: its letter and data bytes.
struct CardCommand {
    char letter = 0;
    QByteArray data;
    bool operator==(const CardCommand&) const = default;
};

// ---------------------------------------------------------------- 'K', 'P'

// What the display-control command asks of the card.
enum class ScreenControl { On, Off, Restart };
CardCommand screenControlCommand(ScreenControl control);

enum class OutputTest { AllHigh, AllLow };
CardCommand outputTestCommand(OutputTest test);

// ---------------------------------------------------------------- 'D'

// Deletes the programs numbered first .. last on the card.
CardCommand deleteProgramsCommand(uint8_t first, uint8_t last);
// Every program number: 'D' 00 FF.
CardCommand deleteAllProgramsCommand();

// ---------------------------------------------------------------- 'G', 'g'

// The physical description of a screen as the card takes it.
struct ScreenParameters {
    int width = 64;         // pixels, sent as width / 8
    int height = 32;        // pixels, sent as height / 8
    int colorIndex = 0;     // 0 single red, 1 two colours
    bool dataReverse = false;
    int oeIndex = 1;        // 0 active low, 1 active high
    char scanValue = '0';   // value character of the scan mode
    bool mirror = false;    // 8-dot mirroring
    bool use138 = true;     // the modules have a 138 decoder

    // The ten bytes of 'G': width/8, height/8, colour, reverse, OE, scan,
    // mirror, 0x0A, 0x00, and '0' when the 138 decoder is present.
    QByteArray encode() const;
};
CardCommand screenParametersCommand(const ScreenParameters& params);
CardCommand readScreenParametersCommand();

// ---------------------------------------------------------------- 'M', 'm'

// The card's five global speed levels (1 .. 30), in the order display speed,
// stay time, exit speed, rotating border, single/double line.
struct SpeedLevels {
    std::array<int, 5> levels{1, 1, 1, 5, 3};
    // Ten bytes: the five levels and five zero fillers.
    QByteArray encode() const;
};
CardCommand speedLevelsCommand(const SpeedLevels& levels);
CardCommand readSpeedLevelsCommand();

// ---------------------------------------------------------------- 'H', 'h'

struct ClockSetting {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;  // 1 = Sunday .. 7 = Saturday

    // The computer's local date and time at `moment`.
    static ClockSetting fromDateTime(const QDateTime& moment);
    // Eight binary bytes: year - 2000 (the low 8 bits of year + 48), month,
    // day, hour, minute, second, weekday, 1.
    QByteArray encode() const;
};
CardCommand clockCommand(const ClockSetting& clock);
CardCommand readClockCommand();

// ---------------------------------------------------------------- 'I'

// How the card shows its clock between programs.
struct TimeDisplaySettings {
    bool shown = true;
    char format = '2';    // '1' one line centred, '2' two lines centred
    char entry = '0';     // code characters of the effects and the border
    char exit = '0';
    char border = '0';
    int colorIndex = 0;   // 0 red, 1 green, 2 yellow
    int speed = 5;        // 1 .. 9
    int stay = 3;         // 0 .. 9
    int repeat = 1;       // 1 .. 9

    // The nine bytes: format ('0' when not shown), entry, exit, '1', colour
    // '1'..'3', speed, stay and repeat as ASCII digits, border.
    QByteArray encode() const;
};
// 'I' carries the nine bytes and four zeros.
CardCommand timeDisplayCommand(const TimeDisplaySettings& settings);

// ---------------------------------------------------------------- 'U', 'u'

// One period of a brightness schedule.
struct ScheduleEntry {
    bool used = false;
    int hour = 0;      // 0 .. 23
    int minute = 0;    // 0 .. 59
    int level = 0;     // 1 .. 250

    // hour x 65,536 + minute x 256 + level; 0xFFFFFF for an unused period.
    uint32_t value() const;
};
// Ascending by value: the used periods in time order (equal times by level),
// the unused ones last.
void sortScheduleEntries(std::array<ScheduleEntry, 4>& entries);

struct BrightnessSchedule {
    enum class Mode : char { Fixed = '1', Automatic = '2', ByPeriod = '3' };
    Mode mode = Mode::Fixed;
    int level = 232;                        // fixed level, 1 .. 250
    std::array<ScheduleEntry, 4> periods{};  // by period

    // Thirteen bytes: the mode character, then the fixed level, or the four
    // periods sorted as hour, minute, level triples (FF FF FF unused); zeros
    // elsewhere.
    QByteArray encode() const;
};
CardCommand brightnessCommand(const BrightnessSchedule& schedule);
CardCommand readBrightnessCommand();

// ---------------------------------------------------------------- 'O'

struct PowerSchedule {
    struct Group {
        bool enabled = false;
        int onHour = 0;
        int onMinute = 0;
        int offHour = 0;
        int offMinute = 0;
        // on-hour << 24 | on-minute << 16 | off-hour << 8 | off-minute; 0 when disabled.
        uint32_t value() const;
    };
    bool automatic = false;  // automatic power-off
    std::array<Group, 2> groups{};

    // Why the schedule cannot be sent: a group that powers on after it
    // powers off, or automatic power-off without a group.
    enum class Problem { None, OffBeforeOn, NoGroup };
    Problem problem() const;
    // Nine bytes: '0' or '1', then each group's value big-endian (zeros when
    // the power-off is not automatic).
    QByteArray encode() const;
};
// Nothing (and why in `problem`) when the schedule cannot be sent.
std::optional<CardCommand> powerScheduleCommand(const PowerSchedule& schedule,
                                                PowerSchedule::Problem* problem = nullptr);

// ---------------------------------------------------------------- 'B'

constexpr int kAlarmTextMaxLength = 100;
struct AlarmText {
    int speed = 5;   // 1 .. 255
    int stay = 5;    // 0 .. 255
    QString text;    // at most 100 characters are sent
};
// Speed, stay, ten bytes of 1, then the text in GBK without a terminator.
CardCommand alarmTextCommand(const AlarmText& alarm);

// ---------------------------------------------------------------- 'Q'

// Changes the card's rate; `rateValue` is a rate value character ('7' .. '1').
CardCommand rateCommand(char rateValue);

// ---------------------------------------------------------------- 'r', 'R', 'S', 's'

constexpr int kDefaultUploadChunkSize = 3072;
// The data bytes before a chunk's own bytes.
constexpr int kUploadChunkHeaderSize = 9;
// Chunk frames are built in fixed data areas: 32,000 bytes for fonts and
// 5,000 for firmware, so a chunk holds at most 31,991 or 4,991 bytes.
constexpr int kFontChunkDataArea = 32000;
constexpr int kFirmwareChunkDataArea = 5000;
constexpr int kMaxFontChunkSize = kFontChunkDataArea - kUploadChunkHeaderSize;
constexpr int kMaxFirmwareChunkSize = kFirmwareChunkDataArea - kUploadChunkHeaderSize;
// Chunk numbers and counts are 16-bit.
constexpr int kMaxUploadChunks = 65535;

// One numbered chunk of a font or firmware file.
struct UploadChunk {
    uint32_t fileSize = 0;
    uint16_t chunkCount = 0;
    uint16_t number = 0;   // from 1
    QByteArrayView bytes;

    // 0, the file size (4 bytes), the chunk count (2), this chunk's number
    // (2), then the chunk's bytes.
    QByteArray encode() const;
    // The same into `data`, which holds at least 9 + bytes.size() bytes;
    // returns that length.
    int encodeInto(char* data) const;
};
// ceil(size / chunkSize); 0 for an empty file or a chunk size below 1.
int uploadChunkCount(qint64 fileSize, int chunkSize);
// Chunk `number` (from 1) of `file`: chunkSize bytes, the last one the rest.
UploadChunk uploadChunk(QByteArrayView file, int chunkSize, int number);

CardCommand fontChunkSizeRequestCommand();
CardCommand fontChunkCommand(const UploadChunk& chunk);
CardCommand firmwareUpgradeCommand();
CardCommand firmwareChunkCommand(const UploadChunk& chunk);

}  // namespace lumivex
