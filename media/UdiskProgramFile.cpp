/*
 * Builds the card's U-disk program file in memory. udiskFileProblem decides whether the file can
 * be made, buildUdiskHeader lays out the 1,024 bytes of size and settings, and
 * buildUdiskProgramFile joins that header with one fixed-size record per transfer block. The check
 * and the copying both take their record size from udiskRecordSize, so the limits that are tested
 * are those of the records that get written.
 */
#include "media/UdiskProgramFile.h"

#include "link/Protocol.h"

#include <cstring>

namespace lumivex {

// Example: a 64 x 32 two-colour screen gives 64 * 32 * 2 / 8 + 100 = 612 bytes per record.
int udiskRecordSize(const UdiskScreen& screen) {
    // 32-bit arithmetic with truncating division, as the card computes it.
    return int32_t(screen.width) * int32_t(screen.height) * (int32_t(screen.color) + 1) / 8 + 100;
}

qint64 udiskTimeStamp(const QDateTime& localTime) {
    const QDateTime local = localTime.toLocalTime();
    // Whole days from 1899-12-30 to the local date, then the milliseconds within that day:
    // 1899-12-31 00:00:01 gives 1 * 86,400,000 + 1,000 = 86,401,000.
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    return days * 86'400'000LL + local.time().msecsSinceStartOfDay();
}

namespace {

// Copies without a bounds check, so the caller must keep offset plus size inside `out`, here the
// zero-filled header.
void put(QByteArray& out, int offset, QByteArrayView bytes) {
    std::memcpy(out.data() + offset, bytes.data(), std::size_t(bytes.size()));
}

}  // namespace

QByteArray buildUdiskHeader(const UdiskScreen& screen, const UdiskSettings& settings, int recordCount,
                            const QDateTime& localTime) {
    using namespace udisk_header;
    QByteArray h(kUdiskHeaderSize, '\0');
    put(h, kMagic, "*qexil*");
    const quint64 stamp = quint64(udiskTimeStamp(localTime));
    // Most significant byte first: i = 0 takes bits 56..63 and i = 7 takes bits 0..7.
    for (int i = 0; i < 8; ++i) {
        h[kTimeStamp + i] = char(uint8_t(stamp >> (8 * (7 - i))));
    }
    put(h, kFiller, QByteArray(12, 'a'));
    // Only the low byte is kept; udiskFileProblem refuses more than kUdiskMaxRecords before any
    // file is built.
    h[kRecordCount] = char(uint8_t(recordCount));
    // A width of 64 is stored as 8.
    h[kWidth] = char(uint8_t(screen.width / 8));
    h[kHeight] = char(uint8_t(screen.height / 8));
    h[kColor] = char(uint8_t(screen.color));

    // The screen-parameter bytes are those of 'G' without size and colour:
    // reverse, OE, scan mode, mirror, and the inverted 138 flag.
    const QByteArray g = settings.params.encode();
    h[kParamsFlag] = char(settings.updateParams);
    h[kParamsFlag + 1] = g[3];
    h[kParamsFlag + 2] = g[4];
    h[kParamsFlag + 3] = g[5];
    h[kParamsFlag + 4] = g[6];
    h[kParamsFlag + 5] = g[9];

    h[kSpeedsFlag] = char(settings.updateSpeeds);
    put(h, kSpeedsFlag + 1, settings.speeds.encode().first(5));
    h[kBrightnessFlag] = char(settings.updateBrightness);
    put(h, kBrightnessFlag + 1, settings.brightness.encode());
    h[kPowerFlag] = char(settings.updatePower);
    put(h, kPowerFlag + 1, settings.power.encode());
    h[kClockFlag] = char(settings.updateClock);
    put(h, kClockFlag + 1, settings.clock.encode());
    return h;
}

UdiskProblem udiskFileProblem(const UdiskScreen& screen, const UdiskSettings& settings, int recordCount) {
    UdiskProblem problem;
    // With no records there is nothing to check, and the result stays None.
    if (recordCount < 1) {
        return problem;
    }
    const int recordSize = udiskRecordSize(screen);
    // The record size is checked first, then the count, then the power schedule; the first failure
    // is the only one reported.
    if (recordSize < 1 || recordSize > kUdiskMaxRecordSize) {
        problem.kind = UdiskProblem::Kind::RecordTooLarge;
        problem.screen = screen;
        problem.recordSize = recordSize;
        return problem;
    }
    if (recordCount > kUdiskMaxRecords) {
        problem.kind = UdiskProblem::Kind::TooManyRecords;
        problem.recordCount = recordCount;
        return problem;
    }
    problem.power = settings.power.problem();
    if (problem.power != PowerSchedule::Problem::None) {
        problem.kind = UdiskProblem::Kind::PowerSchedule;
    }
    return problem;
}

std::optional<QByteArray> buildUdiskProgramFile(QByteArrayView blocks, const UdiskScreen& screen,
                                                const UdiskSettings& settings, const QDateTime& localTime,
                                                UdiskProblem* problem) {
    const int count = transferBlockCount(blocks.size());
    const UdiskProblem why = udiskFileProblem(screen, settings, count);
    if (problem) {
        *problem = why;
    }
    // The problem is handed back even when the file is made (it is then None). Zero blocks give
    // nothing with a None problem, which tells "nothing to write" apart from a failure.
    if (count < 1 || !why.isNone()) {
        return std::nullopt;
    }
    const int recordSize = udiskRecordSize(screen);
    QByteArray file;
    // Reserves room for the header and every record, so the appends below need no reallocation.
    file.reserve(kUdiskHeaderSize + qsizetype(count) * recordSize);
    file += buildUdiskHeader(screen, settings, count, localTime);
    for (int i = 0; i < count; ++i) {
        // Each record is the head of its block: the frame, cut at R bytes
        // when it is longer (its length field keeps the full length).
        file += QByteArrayView(blocks.data() + qsizetype(i) * kTransferBlockSize, recordSize);
    }
    return file;
}

}  // namespace lumivex
