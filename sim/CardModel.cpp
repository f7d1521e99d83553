/*
 * Simulates an LED controller card that answers protocol commands. handle looks up each command
 * letter's spec, calls its reply function with this model, and then rewrites the state summary.
 * The store methods keep programs by number and rebuild font and firmware uploads from numbered
 * chunks. When a state folder is set, each change is mirrored there as card.json, per-program PNG,
 * text or binary files, and font.bin or firmware.bin, each replaced in one step. loadUdiskFile
 * replays a U-disk program file through handle as the settings and 'A' program commands it holds.
 */
#include "sim/CardModel.h"

#include "link/Protocol.h"
#include "link/commands/CommandSpec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cstdio>

namespace lumivex::sim {

namespace {

// Each int is cut to its low byte, so values such as 232 or 0x0A can be listed directly.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(char(uint8_t(v)));
    }
    return out;
}

// The number is zero-padded to three digits: program 7 becomes program-007.
QString programBaseName(int number) { return QStringLiteral("program-%1").arg(number, 3, 10, QLatin1Char('0')); }

}  // namespace

CardModel::CardModel(const CardConfig& config) : m_config(config) {
    firmwareVersion = config.firmware;
    fontChunkSize = config.chunkSize;
    // Width and height are stored in units of 8 pixels, so a 128x32 screen stores 16 and 4; the
    // colour kind and OE are stored as ASCII digits.
    screenRecord = bytes({config.width / 8, config.height / 8, config.dualColor ? '1' : '0', '0', char('0' + config.oe),
                          '0', '0', 0x0A, 0x00, '0'});
    speedRecord = bytes({config.speeds[0], config.speeds[1], config.speeds[2], config.speeds[3], config.speeds[4], 0, 0,
                         0, 0, 0});
    brightnessRecord = bytes({'1', 232, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    powerRecord = bytes({'0', 0, 0, 0, 0, 0, 0, 0, 0});
    clockDisplayRecord = bytes({'2', '0', '1', '1', '1', '5', '3', '1', '0', 0, 0, 0, 0});
}

std::optional<CardModel::Answer> CardModel::handle(char letter, QByteArrayView data) {
    const CommandSpec* command = commandSpec(letter);
    // Unknown letters, data shorter than the command needs, and commands without a reply function
    // all give no answer.
    if (!command || data.size() < command->minDataLength || !command->reply) {
        return std::nullopt;
    }
    const std::optional<Answer> answer = command->reply(*this, data);
    // The summary is rewritten after every command that reaches a reply function, whether or not
    // that reply produced an answer.
    writeStateSummary();
    return answer;
}

std::optional<CardReply> CardModel::storeFontChunk(QByteArrayView data) { return storeChunk('R', m_font, data); }

std::optional<CardReply> CardModel::storeFirmwareChunk(QByteArrayView data) {
    return storeChunk('s', m_firmwareImage, data);
}

void CardModel::beginFirmwareUpgrade() {
    m_firmwareStarted = true;
    // Any partly received firmware is dropped, so the next chunks begin a fresh image.
    m_firmwareImage = ChunkedImage{};
}

std::optional<CardModel::Answer> CardModel::storeProgram(QByteArrayView data) {
    StoredProgram p;
    p.header = *ProgramHeader::decode(data);
    p.content = data.sliced(kProgramHeaderSize).toByteArray();
    p.number = p.header.number;
    // Files left from the program's earlier form are removed first; otherwise a program that was a
    // bitmap and is now text would keep its old .png beside the new .txt.
    removeProgramFiles(p.number);
    m_programs[p.number] = p;
    writeProgramFile(p);
    return Answer{'A', bytes({0, p.number})};
}

std::optional<CardModel::Answer> CardModel::storeChunk(char letter, ChunkedImage& image, QByteArrayView data) {
    // Reads `count` bytes at `offset` as a big-endian number. Data byte 0 is skipped; bytes 1-4
    // give the total size, 5-6 the chunk count, 7-8 the chunk number, and the payload starts at
    // byte 9.
    auto be = [&](int offset, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            v = (v << 8) | uint8_t(data[offset + i]);
        }
        return v;
    };
    const uint32_t total = be(1, 4);
    const int count = int(be(5, 2));
    const int number = int(be(7, 2));
    const QByteArrayView payload = data.sliced(9);
    // A new upload starts with chunk 1 or when the announced file changes.
    if (number == 1 || image.totalSize != total || image.chunkCount != count) {
        image = ChunkedImage{};
        // Files are kept in memory; a size that no card could hold is refused
        // (and the image stays empty, so its later chunks are refused too).
        if (total > 64u * 1024u * 1024u) {
            return std::nullopt;
        }
        image.totalSize = total;
        image.chunkCount = count;
        image.bytes = QByteArray(qsizetype(total), '\0');
    }
    if (number == 1 || image.chunkLength == 0) {
        // The chunk length comes from the first chunk seen. When that chunk is also the last one,
        // the whole file is in it. For example, a 10000-byte file in 3 chunks with a 4096-byte
        // first payload puts chunk 3 at offset 8192.
        image.chunkLength = number == count ? int(total) : int(payload.size());
    }
    const qint64 offset = qint64(number - 1) * image.chunkLength;
    // Continuing that example, chunk 3 with 1808 bytes ends exactly at 10000 and is accepted; one
    // more byte would put it past the buffer.
    if (number < 1 || number > count || image.chunkLength <= 0 || offset + payload.size() > image.bytes.size()) {
        return std::nullopt;  // a chunk outside the announced file is not acknowledged
    }
    std::copy(payload.begin(), payload.end(), image.bytes.begin() + offset);
    image.received.insert(number);
    if (image.complete()) {
        // The file is written once the image reports itself complete. The answer carries the chunk
        // number as two big-endian bytes.
        writeImageFile(letter == 'R' ? QStringLiteral("font.bin") : QStringLiteral("firmware.bin"), image);
    }
    return Answer{letter, bytes({0, number >> 8, number & 0xFF})};
}

void CardModel::deletePrograms(int first, int last) {
    for (int n = first; n <= last; ++n) {
        // erase returns how many entries it removed, so numbers that hold no program skip the file
        // removal.
        if (m_programs.erase(n) > 0) {
            removeProgramFiles(n);
        }
    }
}

// ---------------------------------------------------------------------------

QImage CardModel::programImage(const StoredProgram& p) const {
    // Bitmaps pack 8 pixels per byte, so a width that is not a multiple of 8 cannot be drawn.
    const int w = screenWidth();
    if (w <= 0 || w % 8 != 0) {
        return {};
    }
    const int rowBytes = w / 8;
    const qsizetype size = p.content.size();
    bool dual = screenDualColor();
    int h = screenHeight();
    // The screen's own size first; content of the other colour kind, or of
    // another height, is shown as the card would lay it out on this width.
    if (size == qsizetype(rowBytes) * h * (dual ? 2 : 1)) {
        // as configured
    } else if (size == qsizetype(rowBytes) * h * (dual ? 1 : 2)) {
        // Content the size of the other colour kind flips dual. On a 64x16 single-colour screen,
        // 256 bytes (8 row bytes x 16 rows x 2) is drawn as two-colour.
        dual = !dual;
    } else if (size > 0 && size % rowBytes == 0) {
        dual = false;
        // Any other whole number of rows is drawn as single colour at that height: with 8 row
        // bytes, 96 bytes give 12 rows.
        h = int(size / rowBytes);
    } else {
        return {};
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto* planes = reinterpret_cast<const uint8_t*>(p.content.constData());
    const qsizetype planeSize = qsizetype(rowBytes) * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const qsizetype i = qsizetype(y) * rowBytes + x / 8;
            const int bit = 7 - (x % 8);
            // A 0 bit is a lit LED.
            const bool red = ((planes[i] >> bit) & 1) == 0;
            // In two-colour content the green plane follows the red plane, planeSize bytes later;
            // a pixel lit in both planes shows yellow.
            const bool green = dual && ((planes[planeSize + i] >> bit) & 1) == 0;
            image.setPixel(x, y, qRgb(red ? 255 : 0, green ? 255 : 0, 0));
        }
    }
    return image;
}

QString CardModel::programText(const StoredProgram& p) {
    // Text programs are decoded as GBK; when the Qt build has no GBK decoder, the bytes are read
    // as Latin-1 instead.
    QStringDecoder gbk("GBK");
    if (!gbk.isValid()) {
        return QString::fromLatin1(p.content);
    }
    return gbk.decode(p.content);
}

std::optional<CardModel::UdiskLoad> CardModel::loadUdiskFile(QByteArrayView file, QString* error) {
    auto fail = [error](const QString& text) -> std::optional<UdiskLoad> {
        if (error) *error = text;
        return std::nullopt;
    };
    constexpr int kHeader = 1024;
    if (file.size() < kHeader || file.first(7) != QByteArrayView("*qexil*")) {
        return fail(QStringLiteral("not a U-disk program file"));
    }
    auto b = [&](int offset) { return uint8_t(file[offset]); };
    auto slice = [&](int offset, int count) { return file.sliced(offset, count).toByteArray(); };
    const int count = b(27);
    const int width = b(28) * 8;
    const int height = b(29) * 8;
    const int colour = b(30);
    // Each record holds the screen's bitmap for each colour plane plus 100 bytes. A 128x32
    // two-colour screen (colour 1) gives 128*32*2/8 + 100 = 1124 bytes.
    const qint64 recordSize = qint64(width) * height * (colour + 1) / 8 + 100;
    if (file.size() < kHeader + count * recordSize) {
        return fail(QStringLiteral("the file holds fewer than its %1 records of %2 bytes").arg(count).arg(recordSize));
    }

    // Size and colour carry no flag: the card always takes them.
    QByteArray screen = screenRecord;
    screen[0] = char(b(28));
    screen[1] = char(b(29));
    screen[2] = char('0' + colour);
    // When byte 31 is 1, the wiring settings in header bytes 32-36 are taken; otherwise the
    // current ones stay.
    if (b(31) == 1) {
        screen[3] = char(b(32));  // data reversed
        screen[4] = char(b(33));  // OE
        screen[5] = char(b(34));  // scan mode
        screen[6] = char(b(35));  // mirror
        screen[9] = char(b(36));  // 138 decoder
    }
    // The settings pass through handle as if they had been received, so they follow the same path
    // and update the summary. Bytes 37, 50, 70 and 90 flag which of the optional settings apply.
    handle('G', screen);
    if (b(37) == 1) handle('M', slice(38, 5) + QByteArray(5, '\0'));
    if (b(50) == 1) handle('U', slice(51, 13));
    if (b(70) == 1) handle('O', slice(71, 9));
    if (b(90) == 1) handle('I', slice(91, 9) + QByteArray(4, '\0'));

    UdiskLoad load;
    load.records = count;
    for (int i = 0; i < count; ++i) {
        const QByteArrayView record = file.sliced(kHeader + i * recordSize, recordSize);
        // Records that are not a well-formed 'A' frame are skipped silently and are not counted as
        // programs.
        if (record.size() < kFrameDataOffset || uint8_t(record[0]) != kFrameMagic1 ||
            uint8_t(record[1]) != kFrameMagic2 || record[kFrameLetterOffset] != 'A') {
            continue;
        }
        const int length = uint8_t(record[2]) << 8 | uint8_t(record[3]);
        if (length < kFrameOverhead) {
            continue;
        }
        QByteArrayView data;
        // A frame that fits in its record must pass the checksum and end-byte check. A frame
        // longer than its record is cut: its data is taken up to the record's end without a check,
        // and it is counted in load.cut.
        if (length <= recordSize) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
            const uint16_t sum = frameChecksum(bytes, std::size_t(length - 3));
            if (bytes[length - 3] != uint8_t(sum >> 8) || bytes[length - 2] != uint8_t(sum) ||
                bytes[length - 1] != kFrameEnd) {
                continue;
            }
            data = record.sliced(kFrameDataOffset, length - kFrameOverhead);
        } else {
            data = record.sliced(kFrameDataOffset);
            ++load.cut;
        }
        // Only frames that handle answered are counted as programs.
        if (handle('A', data)) {
            ++load.programs;
        }
    }
    return load;
}

void CardModel::setStateDir(const QString& folder) {
    m_stateDir = folder;
    if (!m_stateDir.isEmpty()) {
        // The folder is created and the summary written at once, so card.json exists before the
        // first command.
        QDir().mkpath(m_stateDir);
        writeStateSummary();
    }
}

namespace {

// Replaces the file with these bytes in one step (a reader sees the old file
// or the new one, never half of it). Not synced to the disk: the card's state
// is there to be looked at while it runs, and a sync would put the disk's
// latency into every answer.
void replaceFile(const QString& path, const QByteArray& bytes) {
    // The bytes go to a ".part" file, which is then renamed over the target. When the write or the
    // rename fails, the part file is deleted and the old file remains.
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        f.remove();
        return;
    }
    f.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
    }
}

}  // namespace

void CardModel::removeProgramFiles(int number) {
    if (m_stateDir.isEmpty()) {
        return;
    }
    const QString base = m_stateDir + QLatin1Char('/') + programBaseName(number);
    for (const char* ext : {".png", ".txt", ".bin"}) {
        QFile::remove(base + QLatin1String(ext));
    }
}

void CardModel::writeProgramFile(const StoredProgram& p) {
    if (m_stateDir.isEmpty()) {
        return;
    }
    const QString base = m_stateDir + QLatin1Char('/') + programBaseName(p.number);
    // Bitmap programs are saved as PNG. When the content fits no layout (giving a null image) or
    // the save fails, the raw bytes go to .bin instead.
    if (p.bitmap()) {
        const QImage image = programImage(p);
        if (!image.isNull() && image.save(base + QStringLiteral(".png"), "PNG")) {
            return;
        }
        replaceFile(base + QStringLiteral(".bin"), p.content);
        return;
    }
    replaceFile(base + QStringLiteral(".txt"), programText(p).toUtf8());
}

void CardModel::writeImageFile(const QString& name, const ChunkedImage& image) {
    if (m_stateDir.isEmpty()) {
        return;
    }
    replaceFile(m_stateDir + QLatin1Char('/') + name, image.bytes);
}

void CardModel::writeStateSummary() {
    if (m_stateDir.isEmpty()) {
        return;
    }
    // Bytes are shown as upper-case hex separated by spaces, for example "0A 00".
    auto hex = [](const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); };
    QJsonObject screen{{QStringLiteral("width"), screenWidth()},
                       {QStringLiteral("height"), screenHeight()},
                       {QStringLiteral("dualColor"), screenDualColor()},
                       {QStringLiteral("bytes"), hex(screenRecord)}};
    QJsonArray speeds;
    // Only the first five bytes of the speed record are reported, the ones filled from
    // config.speeds.
    for (int i = 0; i < 5; ++i) {
        speeds.append(int(uint8_t(speedRecord[i])));
    }
    QJsonArray programs;
    for (const auto& [number, p] : m_programs) {
        programs.append(QJsonObject{{QStringLiteral("number"), number},
                                    {QStringLiteral("kind"), p.bitmap() ? QStringLiteral("bitmap") : QStringLiteral("text")},
                                    {QStringLiteral("page"), QStringLiteral("%1/%2").arg(p.pageIndex()).arg(p.pageCount())},
                                    {QStringLiteral("header"), hex(p.header.encode())},
                                    {QStringLiteral("contentBytes"), int(p.content.size())}});
    }
    QJsonObject root{
        {QStringLiteral("screen"), screen},
        {QStringLiteral("speeds"), speeds},
        {QStringLiteral("screenOn"), displayOn},
        {QStringLiteral("restarts"), restartCount},
        {QStringLiteral("baud"), int(m_baud)},
        {QStringLiteral("clock"), clock().toString(Qt::ISODate)},
        {QStringLiteral("clockDisplay"), hex(clockDisplayRecord)},
        {QStringLiteral("brightness"), hex(brightnessRecord)},
        {QStringLiteral("power"), hex(powerRecord)},
        {QStringLiteral("outputTest"), outputTestLevel ? QString(QLatin1Char(outputTestLevel)) : QString()},
        {QStringLiteral("alarm"), hex(alarmRecord)},
        {QStringLiteral("fontBytes"), m_font.complete() ? int(m_font.totalSize) : 0},
        {QStringLiteral("firmwareBytes"), m_firmwareImage.complete() ? int(m_firmwareImage.totalSize) : 0},
        {QStringLiteral("programs"), programs},
    };
    replaceFile(m_stateDir + QStringLiteral("/card.json"), QJsonDocument(root).toJson());
}

}  // namespace lumivex::sim
