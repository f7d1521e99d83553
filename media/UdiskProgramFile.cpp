#include "media/UdiskProgramFile.h"

#include "link/Protocol.h"
#include "linktexts/LinkTexts.h"

#include <cstring>

namespace lumivex {

namespace udisk_messages {

QString recordTooLarge(const UdiskScreen& screen, int recordSize) {
    return QStringLiteral("显示屏尺寸 %1×%2(%3)过大:U盘文件每个节目需要 %4 字节,超出上限 %5 字节,无法生成U盘文件")
        .arg(screen.width)
        .arg(screen.height)
        .arg(screen.color == 1 ? QStringLiteral("双色") : QStringLiteral("单色"))
        .arg(recordSize)
        .arg(kUdiskMaxRecordSize);
}

QString tooManyRecords(int recordCount) {
    return QStringLiteral("所选节目共 %1 页,超出U盘文件的上限 %2 页,请减少选择的节目")
        .arg(recordCount)
        .arg(kUdiskMaxRecords);
}

QString cannotSave(const QString& path, const QString& reason) {
    return QStringLiteral("无法保存文件 %1: %2").arg(path, reason);
}

}  // namespace udisk_messages

int udiskRecordSize(const UdiskScreen& screen) {
    // 32-bit arithmetic with truncating division, as the card computes it.
    return int32_t(screen.width) * int32_t(screen.height) * (int32_t(screen.color) + 1) / 8 + 100;
}

qint64 udiskTimeStamp(const QDateTime& localTime) {
    const QDateTime local = localTime.toLocalTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    return days * 86'400'000LL + local.time().msecsSinceStartOfDay();
}

namespace {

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
    for (int i = 0; i < 8; ++i) {
        h[kTimeStamp + i] = char(uint8_t(stamp >> (8 * (7 - i))));
    }
    put(h, kFiller, QByteArray(12, 'a'));
    h[kRecordCount] = char(uint8_t(recordCount));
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

QString udiskFileProblem(const UdiskScreen& screen, const UdiskSettings& settings, int recordCount) {
    if (recordCount < 1) {
        return {};
    }
    const int recordSize = udiskRecordSize(screen);
    if (recordSize < 1 || recordSize > kUdiskMaxRecordSize) {
        return udisk_messages::recordTooLarge(screen, recordSize);
    }
    if (recordCount > kUdiskMaxRecords) {
        return udisk_messages::tooManyRecords(recordCount);
    }
    return powerScheduleProblemText(settings.power.problem());
}

std::optional<QByteArray> buildUdiskProgramFile(QByteArrayView blocks, const UdiskScreen& screen,
                                                const UdiskSettings& settings, const QDateTime& localTime,
                                                QString* problem) {
    const int count = transferBlockCount(blocks.size());
    const QString why = udiskFileProblem(screen, settings, count);
    if (problem) {
        *problem = why;
    }
    if (count < 1 || !why.isEmpty()) {
        return std::nullopt;
    }
    const int recordSize = udiskRecordSize(screen);
    QByteArray file;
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
