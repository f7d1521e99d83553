/*
 * Turns picture files and stored blobs into ImagePicture values, saves image programs as `items`
 * rows and prepares their preview. Loading goes through readPictureFile or loadStoredPicture, then
 * decodePicture, which checks that the bytes are whole (jpegComplete or bmpComplete) and within
 * the side bound before decoding with the reader fixed to one format. Saving builds one ItemRow
 * through imageRow and hands it to insertWithNumbers or saveKeepingNumber. The preview goes
 * through writeImagePreviewFile first, then imagePreviewPages, whose list names the file just
 * written.
 */
#include "media/ImageProgram.h"

#include "content/ProgramKinds.h"
#include "media/PreviewPages.h"
#include "store/FileIo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <array>

namespace lumivex {

namespace {

// Name every newly saved image program gets; updateImageProgram replaces it with the stored name.
const QString kProgramName = QStringLiteral("BMP");

// The display mode's entry in the card's effect list of the same name, for
// the preview; entries the effect list does not have turn the page at once.
constexpr std::array<char, kImageDisplayModeCount> kPreviewCodes = {
    '0',  // 随机
    '1',  // 立即显示
    '2',  // 左移
    '1',  // 右移
    '3',  // 上移
    '4',  // 下移
    '5',  // 上拉
    '6',  // 下拉
    '7',  // 左覆
    '8',  // 右覆
    '9',  // 中覆
    'a',  // 中开
    'b',  // 水平百页
    'c',  // 垂直百页
    'd',  // 上下开
    'e',  // 上下合
    'f',  // 连续左移
    'g',  // 连续上移
    'i',  // 闪烁
    '1',  // 带边框
};

// Keeps a stored list position only when it lies in [0, count): positionIn(20, 20, 1) gives the
// fallback 1, since a 20-entry list ends at 19.
int positionIn(int value, int count, int fallback) { return value >= 0 && value < count ? value : fallback; }

// Keeps a stored number in 0 to 254 inclusive, else the fallback: 254 stays, while 255 or -1
// becomes the default.
int numberIn(int value, int fallback) { return value >= 0 && value <= 254 ? value : fallback; }

// Format name handed to QImageReader; any kind other than BmpPicture is read as JPEG.
QByteArray readerFormat(ContentKind format) { return format == ContentKind::BmpPicture ? "bmp" : "jpeg"; }

// Upper-case extension for working and preview files, split between BMP and every other kind the
// same way as pictureFormatLabel.
QString extensionOf(ContentKind format) {
    return format == ContentKind::BmpPicture ? QStringLiteral(".BMP") : QStringLiteral(".JPG");
}

// Walks a JPEG stream's segments and entropy-coded data up to its end
// marker; false when the bytes end before it.
bool jpegComplete(const QByteArray& data) {
    const qsizetype size = data.size();
    auto byte = [&data](qsizetype at) { return quint8(data[at]); };
    // A JPEG stream must open with the start-of-image marker FF D8; fewer than four bytes cannot
    // hold it and an end marker.
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        return false;
    }
    qsizetype at = 2;
    // `at` sits on a marker's FF byte, and its second byte is read too, so the loop stops one byte
    // short of the end.
    while (at + 1 < size) {
        // A byte other than FF where a marker should start means the walk is out of step with the
        // stream.
        if (byte(at) != 0xFF) {
            return false;
        }
        const quint8 marker = byte(at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // The end-of-image marker FF D9 is the only way this function returns true.
        if (marker == 0xD9) {
            return true;
        }
        // Standalone markers (TEM and the restart markers RST0-RST7) carry no length field, so
        // only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The big-endian two-byte length must be present; it counts itself but not the marker.
        if (at + 3 >= size) {
            return false;
        }
        // Jumps past marker and segment: for FF DB 00 43 the length is 67, so `at` moves 69 bytes
        // on.
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
        // A start-of-scan header is followed by compressed data with no length, so it is scanned
        // byte by byte, stopping with `at` on the next real marker's FF for the outer loop.
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            while (at + 1 < size &&
                   !(byte(at) == 0xFF && byte(at + 1) != 0 && byte(at + 1) != 0xFF &&
                     !(byte(at + 1) >= 0xD0 && byte(at + 1) <= 0xD7))) {
                ++at;
            }
        }
    }
    // Running out of bytes before FF D9, including a scan that reaches the end, counts as broken
    // off.
    return false;
}

// A BMP file whose header asks for more pixel rows than the file holds.
// Compressed bitmaps (run lengths) are left to the reader.
bool bmpComplete(const QByteArray& data) {
    // At least 30 bytes cover the file header and the core-header fields read below; the "BM"
    // signature is required.
    if (data.size() < 30 || !data.startsWith("BM")) {
        return false;
    }
    // Little-endian 32-bit read, the byte order of every BMP header field.
    auto u32 = [&data](int at) { return quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 |
                                        quint32(quint8(data[at + 2])) << 16 | quint32(quint8(data[at + 3])) << 24; };
    // The pixel rows' offset from the file start sits at byte 10; the info-header size at byte 14
    // decides which layout follows.
    const quint32 offset = u32(10);
    const quint32 headerSize = u32(14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    // A 12-byte core header holds 16-bit width, height and bit count and has no compression field,
    // so it is taken as uncompressed.
    if (headerSize == 12) {
        width = quint8(data[18]) | quint8(data[19]) << 8;
        height = quint8(data[20]) | quint8(data[21]) << 8;
        bits = quint8(data[24]) | quint8(data[25]) << 8;
    } else {
        // Larger headers need 34 bytes to reach the compression field at byte 30.
        if (data.size() < 34) {
            return false;
        }
        width = qint32(u32(18));
        // Height is negative for top-down rows; its magnitude is the row count either way.
        height = qAbs(qint64(qint32(u32(22))));
        bits = quint8(data[28]) | quint8(data[29]) << 8;
        compression = u32(30);
    }
    // Only uncompressed and bit-field layouts have a fixed row size; for any other compression the
    // rows cannot be counted, so the check passes.
    if (compression != 0 && compression != 3 && compression != 6) {
        return true;
    }
    // Rows are padded to 4 bytes: 10 pixels at 24 bits gives (240 + 31) / 32 × 4 = 32 bytes, so a
    // 10 × 5 picture at offset 54 needs 54 + 160 = 214 bytes.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // A width of zero or less also counts as incomplete.
    return width > 0 && qint64(offset) + stride * height <= data.size();
}

// Frames the reason with the step and path into the caller's failure; with a null pointer the
// reason is dropped.
void fail(MediaFailure* failure, MediaFailure::Step step, const QString& path, const MediaFailure& reason) {
    if (failure) {
        *failure = reason.at(step, path);
    }
}

// Builds the row shared by new saves and updates; `content` gets the picture's bytes exactly as
// loaded, not re-encoded, and `filetype` records their format.
ItemRow imageRow(qint64 screenId, int number, const ImageProgramFields& fields, const ImagePicture& picture) {
    ItemRow row;
    row.name = kProgramName;
    row.card = screenId;
    row.item = number;
    row.type = storedType(ProgramKind::Image);
    row.filetype = storedFiletype(picture.format);
    row.dmode = fields.displayMode;
    row.fmode = fields.exitMode;
    row.pagestop = fields.pageStop;
    row.speed = fields.speed;
    row.laststop = fields.lastStop;
    row.repeat = fields.repeat;
    row.content = picture.bytes;
    return row;
}

}  // namespace

// Each value is checked against its own range and falls back on its own default, so one bad column
// does not reset the others.
ImageProgramFields imageProgramFieldsOf(const ItemRow& row) {
    const ImageProgramFields defaults;
    ImageProgramFields f;
    f.displayMode = positionIn(row.dmode, kImageDisplayModeCount, defaults.displayMode);
    f.exitMode = positionIn(row.fmode, kImageExitModeCount, defaults.exitMode);
    // Speed is rounded to the nearest position before the range check: 2.6 becomes 3.
    f.speed = positionIn(qRound(row.speed), kImageSpeedCount, defaults.speed);
    f.pageStop = numberIn(row.pagestop, defaults.pageStop);
    f.lastStop = numberIn(row.laststop, defaults.lastStop);
    f.repeat = numberIn(row.repeat, defaults.repeat);
    return f;
}

// Upper-casing makes the test case-insensitive: "photo.Bmp" is a bitmap, while "photo.png" is read
// as JPEG and then fails to decode.
ContentKind pictureFormatOfFile(const QString& fileName) {
    return fileName.toUpper().endsWith(QStringLiteral(".BMP")) ? ContentKind::BmpPicture : ContentKind::JpegPicture;
}

// Only the JPEG filetype maps to JPEG; any unknown value falls to BMP, the opposite of
// pictureFormatOfFile's default.
ContentKind pictureFormatOfFiletype(int filetype) {
    return filetype == storedFiletype(ContentKind::JpegPicture) ? ContentKind::JpegPicture : ContentKind::BmpPicture;
}

QString pictureFormatLabel(ContentKind format) {
    return format == ContentKind::BmpPicture ? QStringLiteral("BMP") : QStringLiteral("JPG");
}

// Every refusal records the format beside the reason and ends with a null image.
QImage decodePicture(const QByteArray& bytes, ContentKind format, MediaFailure* failure) {
    auto refuse = [failure, format](MediaFailure::Reason reason) {
        if (failure) {
            *failure = MediaFailure::of(reason);
            failure->format = format;
        }
    };
    if (bytes.isEmpty()) {
        refuse(MediaFailure::Reason::EmptyFile);
        return {};
    }
    // QBuffer needs a writable QByteArray, so the const bytes are copied.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat(format));
    // With content detection off, the reader tries only the named format, so a PNG renamed to .jpg
    // fails instead of loading.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage image;
    const bool whole = format == ContentKind::BmpPicture ? bmpComplete(bytes) : jpegComplete(bytes);
    // Damage is reported only for bytes the reader accepts as its format; bytes it cannot read
    // fall through to PictureNotValid.
    if (reader.canRead() && !whole) {
        refuse(MediaFailure::Reason::PictureDamaged);
        return {};
    }
    // The size is asked before read(), so a picture past the bound is refused before it is
    // decoded; an unreadable stream gives an invalid size, which passes this check.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        refuse(MediaFailure::Reason::PictureTooLarge);
        if (failure) {
            failure->size = size;
            failure->limit = kMaxPictureSide;
        }
        return {};
    }
    if (reader.canRead()) {
        image = reader.read();
    }
    // Covers both a reader that could not read at all and a decode that failed.
    if (image.isNull()) {
        refuse(MediaFailure::Reason::PictureNotValid);
        if (failure) {
            failure->detail = reader.errorString();
        }
    }
    return image;
}

std::optional<ImagePicture> readPictureFile(const QString& path, MediaFailure* failure) {
    constexpr auto loading = MediaFailure::Step::LoadPicture;
    files::ReadFailure why = files::ReadFailure::None;
    // The bounded read refuses files over kMaxPictureFileSize; the read failure and the bound
    // travel in the failure.
    std::optional<QByteArray> bytes = files::readFileBounded(path, kMaxPictureFileSize, &why);
    if (!bytes) {
        fail(failure, loading, path, MediaFailure::unreadable(why, kMaxPictureFileSize));
        return std::nullopt;
    }
    ImagePicture picture;
    picture.bytes = std::move(*bytes);
    // The format comes from the file name, not the bytes, so decodePicture rejects content that
    // does not match the extension.
    picture.format = pictureFormatOfFile(path);
    MediaFailure reason;
    // A separate reason is collected and framed with LoadPicture and the path only when decoding
    // fails.
    picture.image = decodePicture(picture.bytes, picture.format, &reason);
    if (picture.image.isNull()) {
        fail(failure, loading, path, reason);
        return std::nullopt;
    }
    return picture;
}

// The parts run together with no separators between them.
QString storedPictureFileName(qint64 reference, const QDateTime& time, int random, int serial, ContentKind format) {
    return QString::number(reference) + time.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
           QString::number(random) + QString::number(serial) + extensionOf(format);
}

std::optional<ImagePicture> loadStoredPicture(const QByteArray& blob, int filetype, const QString& tempFolder,
                                              const QString& fileName, MediaFailure* failure) {
    constexpr auto loading = MediaFailure::Step::LoadPicture;
    const ContentKind format = pictureFormatOfFiletype(filetype);
    const QString path = QDir(tempFolder).filePath(fileName);
    // The folder is made first; its failure still reports the file path even though no file exists
    // yet.
    if (!QDir().mkpath(tempFolder)) {
        fail(failure, loading, path, MediaFailure::folderNotMade(tempFolder));
        return std::nullopt;
    }
    QFile file(path);
    // A short write or a failed flush is handled like a failed open: the error text is taken
    // before closing, and the partial file is removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(blob) != blob.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        fail(failure, loading, path, MediaFailure::withDetail(MediaFailure::Reason::SystemError, reason));
        return std::nullopt;
    }
    // Closing before reopening finishes the write, so the read-back sees the whole blob.
    file.close();
    // The picture box reads the file back, in the stored format.
    ImagePicture picture;
    picture.format = format;
    // If the reopen fails, the bytes stay empty and decodePicture reports EmptyFile, as it does
    // for an empty blob.
    if (file.open(QIODevice::ReadOnly)) {
        picture.bytes = file.readAll();
        file.close();
    }
    // The working file is removed before decoding, whether or not decoding then succeeds.
    file.remove();
    MediaFailure reason;
    picture.image = decodePicture(picture.bytes, format, &reason);
    if (picture.image.isNull()) {
        fail(failure, loading, path, reason);
        return std::nullopt;
    }
    return picture;
}

SaveOutcome saveNewImageProgram(Store& store, qint64 screenId, const ImageProgramFields& fields,
                                const ImagePicture& picture) {
    // insertWithNumbers picks the number and calls back with it; the row is built inside the
    // callback so it carries that number.
    return insertWithNumbers(store, screenId, 1, [&](int number) {
        insertProgram(store, ProgramKind::Image, imageRow(screenId, number, fields, picture));
    });
}

void updateImageProgram(Store& store, qint64 itemId, qint64 screenId, int number, const QString& name,
                        const ImageProgramFields& fields, const ImagePicture& picture) {
    // imageRow names the row "BMP"; the stored name replaces it, so a rename in the tree survives
    // the save.
    ItemRow row = imageRow(screenId, number, fields, picture);
    row.id = itemId;
    row.name = name;
    updateProgram(store, ProgramKind::Image, row);
}

SaveOutcome saveImageProgram(Store& store, qint64 itemId, qint64 screenId, const ImageProgramFields& fields,
                             const ImagePicture& picture) {
    return saveKeepingNumber(
        store, itemId, screenId,
        [&](const ItemRow& stored) {
            // The stored row supplies the number and the name, so both stay the same across the
            // update.
            updateImageProgram(store, itemId, screenId, stored.item, stored.name, fields, picture);
        },
        [&] { return saveNewImageProgram(store, screenId, fields, picture); });
}

// Out-of-range positions give '1', the same code the table gives entries without a matching
// effect.
QChar imageModePreviewCode(int position) {
    if (position < 0 || position >= int(kPreviewCodes.size())) {
        return u'1';
    }
    return QChar::fromLatin1(kPreviewCodes[size_t(position)]);
}

PreviewPageList imagePreviewPages(const QString& file, const QImage& image, const ImageProgramFields& fields) {
    PreviewPageList list;
    list.pages = {file};
    list.width = image.width();
    list.height = image.height();
    list.modeCode = imageModePreviewCode(fields.displayMode);
    // Speed position 0 (fastest) gives 10, and 15 gives 160; an out-of-range position counts as 0.
    list.speed = (positionIn(fields.speed, kImageSpeedCount, 0) + 1) * 10;
    // Only the page stop is carried into the preview; the last stop and the repeat count are not.
    list.stayCount = fields.pageStop;
    return list;
}

std::optional<QString> writeImagePreviewFile(const ImagePicture& picture, const QString& tmpFolder, qint64 reference,
                                             int serial, MediaFailure* failure) {
    // Same per-program folder as renderPreviewPages uses, so removePreviewPages clears this file
    // along with page files.
    const QString folder = previewFolder(tmpFolder, reference);
    // For reference 5, serial 2 and a JPEG picture, this is <tmpFolder>/5/5_picture_2.JPG.
    const QString path = QDir(folder).filePath(QStringLiteral("%1_picture_%2%3")
                                                   .arg(reference)
                                                   .arg(serial)
                                                   .arg(extensionOf(picture.format)));
    constexpr auto writing = MediaFailure::Step::WriteFile;
    if (!QDir().mkpath(folder)) {
        fail(failure, writing, path, MediaFailure::folderNotMade(folder));
        return std::nullopt;
    }
    files::WriteFailure written;
    // The loaded bytes are written unchanged, so the preview shows exactly what the program
    // stores.
    if (!files::writeFileSafely(path, picture.bytes, &written)) {
        fail(failure, writing, path, MediaFailure::withDetail(MediaFailure::Reason::SystemError, written.text));
        return std::nullopt;
    }
    return path;
}

}  // namespace lumivex
