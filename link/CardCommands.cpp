/*
 * Builds each card command as a letter plus data bytes, through one small function per command.
 * Record structs turn their fields into fixed-width byte blocks with encode(), and the command
 * builders wrap those blocks with their letter. Brightness periods are sorted before they are
 * packed, and power schedules are checked before they are built. Font and firmware files are split
 * into numbered chunks, each sent with a nine-byte header giving the file size, the chunk count
 * and the chunk number.
 */
#include "link/CardCommands.h"

#include <QStringEncoder>

#include <algorithm>

namespace lumivex {

namespace {

// Out-of-range values are clamped, never rejected: 12 becomes '9' and -1 becomes '0'.
char digit(int v) { return char('0' + std::clamp(v, 0, 9)); }
char flag(bool on) { return on ? '1' : '0'; }

CardCommand command(char letter, QByteArray data) { return CardCommand{letter, std::move(data)}; }
CardCommand oneByte(char letter, uint8_t b) { return command(letter, QByteArray(1, char(b))); }

// Writes the low `bytes` bytes of v most significant first. For example, v = 0x071E64 with bytes =
// 3 gives 07 1E 64.
void putBigEndian(char* out, int offset, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[offset + i] = char(uint8_t(v >> (8 * (bytes - 1 - i))));
    }
}

}  // namespace

CardCommand screenControlCommand(ScreenControl control) {
    switch (control) {
    case ScreenControl::On: return oneByte('K', '1');
    case ScreenControl::Off: return oneByte('K', '2');
    case ScreenControl::Restart: return oneByte('K', '3');
    }
    // Reached only by an enum value outside the three cases, which is then sent as On.
    return oneByte('K', '1');
}

CardCommand outputTestCommand(OutputTest test) { return oneByte('P', test == OutputTest::AllHigh ? '1' : '2'); }

CardCommand deleteProgramsCommand(uint8_t first, uint8_t last) {
    QByteArray d(2, '\0');
    d[0] = char(first);
    d[1] = char(last);
    return command('D', d);
}

// Covers the whole one-byte program range, 0 through 255.
CardCommand deleteAllProgramsCommand() { return deleteProgramsCommand(0, 255); }

// ---------------------------------------------------------------------------

QByteArray ScreenParameters::encode() const {
    QByteArray d(10, '\0');
    // Integer division drops any remainder, so a width of 70 is sent as 8, the same as 64.
    d[0] = char(uint8_t(width / 8));
    d[1] = char(uint8_t(height / 8));
    d[2] = digit(colorIndex);
    d[3] = flag(dataReverse);
    d[4] = digit(oeIndex);
    d[5] = scanValue;
    d[6] = flag(mirror);
    d[7] = 0x0A;
    d[8] = 0x00;
    // The card's byte is the opposite of use138.
    d[9] = flag(!use138);  // inverted: '0' when the decoder is there
    return d;
}

CardCommand screenParametersCommand(const ScreenParameters& params) { return command('G', params.encode()); }
CardCommand readScreenParametersCommand() { return oneByte('g', 0xFF); }

QByteArray SpeedLevels::encode() const {
    QByteArray d(10, '\0');
    // Only the first five bytes are written; bytes 5 to 9 keep the zeros from the constructor.
    for (int i = 0; i < 5; ++i) {
        d[i] = char(uint8_t(levels[std::size_t(i)]));
    }
    return d;
}

CardCommand speedLevelsCommand(const SpeedLevels& levels) { return command('M', levels.encode()); }
CardCommand readSpeedLevelsCommand() { return oneByte('m', '2'); }

// ---------------------------------------------------------------------------

ClockSetting ClockSetting::fromDateTime(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    ClockSetting c;
    c.year = date.year();
    c.month = date.month();
    c.day = date.day();
    c.hour = time.hour();
    c.minute = time.minute();
    c.second = time.second();
    // Qt counts Monday 1 .. Sunday 7; the card Sunday 1 .. Saturday 7.
    c.weekday = date.dayOfWeek() % 7 + 1;
    return c;
}

QByteArray ClockSetting::encode() const {
    // The cast to uint8_t keeps only the low byte of year + 48. For 2024 this is 2072 - 2048 = 24,
    // which equals year - 2000 for years 2000 to 2255.
    const int values[] = {year + 48, month, day, hour, minute, second, weekday, 1};
    QByteArray d(8, '\0');
    for (int i = 0; i < 8; ++i) {
        d[i] = char(uint8_t(values[i]));
    }
    return d;
}

CardCommand clockCommand(const ClockSetting& clock) { return command('H', clock.encode()); }
CardCommand readClockCommand() { return oneByte('h', 0xFF); }

QByteArray TimeDisplaySettings::encode() const {
    QByteArray d(9, '\0');
    // When the clock is hidden, the format byte alone carries that state; the other bytes are
    // still filled in.
    d[0] = shown ? format : '0';
    d[1] = entry;
    d[2] = exit;
    d[3] = '1';
    // Maps colour index 0, 1, 2 to '1', '2', '3'; the index is not clamped the way digit() clamps.
    d[4] = char(colorIndex + 0x31);
    d[5] = digit(speed);
    d[6] = digit(stay);
    d[7] = digit(repeat);
    d[8] = border;
    return d;
}

CardCommand timeDisplayCommand(const TimeDisplaySettings& settings) {
    return command('I', settings.encode() + QByteArray(4, '\0'));
}

// ---------------------------------------------------------------------------

uint32_t ScheduleEntry::value() const {
    // 0xFFFFFF is above every used value, since hour 23 gives at most 0x17FFFF, so unused periods
    // sort last.
    if (!used) {
        return 0xFFFFFF;
    }
    return (uint32_t(uint8_t(hour)) << 16) | (uint32_t(uint8_t(minute)) << 8) | uint32_t(uint8_t(level));
}

void sortScheduleEntries(std::array<ScheduleEntry, 4>& entries) {
    // A stable sort keeps entries with equal values, such as several unused ones, in their
    // original order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ScheduleEntry& a, const ScheduleEntry& b) { return a.value() < b.value(); });
}

QByteArray BrightnessSchedule::encode() const {
    QByteArray d(13, '\0');
    d[0] = char(mode);
    if (mode == Mode::Fixed) {
        d[1] = char(uint8_t(level));
    } else if (mode == Mode::ByPeriod) {
        // The sort runs on a copy, so encode() stays const and the stored order is left as it is.
        std::array<ScheduleEntry, 4> sorted = periods;
        sortScheduleEntries(sorted);
        for (int k = 0; k < 4; ++k) {
            // Period k takes bytes 1 + 3k to 3 + 3k. For example, 7:30 at level 100 becomes 07 1E
            // 64, and an unused period becomes FF FF FF.
            putBigEndian(d.data(), 1 + 3 * k, sorted[std::size_t(k)].value(), 3);
        }
    }
    return d;
}

CardCommand brightnessCommand(const BrightnessSchedule& schedule) { return command('U', schedule.encode()); }
CardCommand readBrightnessCommand() { return oneByte('u', 0xFF); }

// ---------------------------------------------------------------------------

uint32_t PowerSchedule::Group::value() const {
    if (!enabled) {
        return 0;
    }
    return (uint32_t(uint8_t(onHour)) << 24) | (uint32_t(uint8_t(onMinute)) << 16) |
           (uint32_t(uint8_t(offHour)) << 8) | uint32_t(uint8_t(offMinute));
}

PowerSchedule::Problem PowerSchedule::problem() const {
    if (!automatic) {
        return Problem::None;
    }
    for (const Group& g : groups) {
        // Times are compared in minutes of the day. On at 22:00 (1320) and off at 06:00 (360) is
        // refused, because overnight spans are not accepted.
        if (g.enabled && g.onHour * 60 + g.onMinute > g.offHour * 60 + g.offMinute) {
            return Problem::OffBeforeOn;
        }
    }
    // A group that is enabled with every time at 0 also has value 0, so it counts as no group
    // here.
    if (groups[0].value() == 0 && groups[1].value() == 0) {
        return Problem::NoGroup;
    }
    return Problem::None;
}

QByteArray PowerSchedule::encode() const {
    QByteArray d(9, '\0');
    d[0] = flag(automatic);
    if (automatic) {
        putBigEndian(d.data(), 1, groups[0].value(), 4);
        putBigEndian(d.data(), 5, groups[1].value(), 4);
    }
    return d;
}

std::optional<CardCommand> powerScheduleCommand(const PowerSchedule& schedule, PowerSchedule::Problem* problem) {
    // The check runs before the out-parameter is written, so the caller gets the reason even when
    // a command is returned, in which case it is None.
    const PowerSchedule::Problem why = schedule.problem();
    if (problem) {
        *problem = why;
    }
    if (why != PowerSchedule::Problem::None) {
        return std::nullopt;
    }
    return command('O', schedule.encode());
}

// ---------------------------------------------------------------------------

CardCommand alarmTextCommand(const AlarmText& alarm) {
    QByteArray d;
    d.append(char(uint8_t(alarm.speed)));
    d.append(char(uint8_t(alarm.stay)));
    d.append(QByteArray(10, '\x01'));
    QStringEncoder gbk("GBK");
    // The limit counts QString characters before encoding, so the GBK bytes can be longer than 100
    // when the text holds double-byte characters.
    d.append(gbk.encode(alarm.text.left(kAlarmTextMaxLength)));
    return command('B', d);
}

CardCommand rateCommand(char rateValue) { return oneByte('Q', uint8_t(rateValue)); }

// ---------------------------------------------------------------------------

int UploadChunk::encodeInto(char* data) const {
    data[0] = 0;
    putBigEndian(data, 1, fileSize, 4);
    putBigEndian(data, 5, chunkCount, 2);
    putBigEndian(data, 7, number, 2);
    // The caller's buffer must hold kUploadChunkHeaderSize + bytes.size() bytes; nothing here
    // checks that.
    std::copy(bytes.begin(), bytes.end(), data + kUploadChunkHeaderSize);
    return kUploadChunkHeaderSize + int(bytes.size());
}

QByteArray UploadChunk::encode() const {
    QByteArray d(kUploadChunkHeaderSize + bytes.size(), Qt::Uninitialized);
    encodeInto(d.data());
    return d;
}

// Rounds up: 7000 bytes in 3072-byte chunks gives (7000 + 3071) / 3072 = 3.
int uploadChunkCount(qint64 fileSize, int chunkSize) {
    if (fileSize <= 0 || chunkSize < 1) {
        return 0;
    }
    return int((fileSize + chunkSize - 1) / chunkSize);
}

UploadChunk uploadChunk(QByteArrayView file, int chunkSize, int number) {
    UploadChunk c;
    c.fileSize = uint32_t(file.size());
    c.chunkCount = uint16_t(uploadChunkCount(file.size(), chunkSize));
    c.number = uint16_t(number);
    // For 7000 bytes, chunk 3 starts at 6144 and gets min(3072, 856) = 856 bytes. A number of 0,
    // or one past the last chunk, leaves bytes empty.
    const qint64 offset = qint64(number - 1) * chunkSize;
    if (number >= 1 && offset < file.size()) {
        // The chunk is a view into `file`, so the file's storage must outlive the chunk until it
        // is encoded.
        c.bytes = file.sliced(offset, std::min<qint64>(chunkSize, file.size() - offset));
    }
    return c;
}

CardCommand fontChunkSizeRequestCommand() { return oneByte('r', 0xFF); }
CardCommand fontChunkCommand(const UploadChunk& chunk) { return command('R', chunk.encode()); }
CardCommand firmwareUpgradeCommand() { return oneByte('S', 0xFF); }
CardCommand firmwareChunkCommand(const UploadChunk& chunk) { return command('s', chunk.encode()); }

}  // namespace lumivex
