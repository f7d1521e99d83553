#include "media/ImageProgram.h"

#include "media/PreviewPages.h"
#include "store/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <array>

namespace lumivex {

namespace {

const QString kProgramName = QStringLiteral("BMP");

// The display mode's entry in the card's effect list of the same name, for
// the preview; entries the effect list does not have turn the page at once.
constexpr std::array<char, 20> kPreviewCodes = {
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

int positionIn(int value, const QStringList& list, int fallback) {
    return value >= 0 && value < list.size() ? value : fallback;
}

int numberIn(int value, int fallback) { return value >= 0 && value <= 254 ? value : fallback; }

QByteArray readerFormat(ContentKind format) { return format == ContentKind::BmpPicture ? "bmp" : "jpeg"; }

QString extensionOf(ContentKind format) {
    return format == ContentKind::BmpPicture ? QStringLiteral(".BMP") : QStringLiteral(".JPG");
}

QString cannotLoad(const QString& path, const QString& reason) {
    return messages::pick(QStringLiteral("图片无法加载"), QStringLiteral("圖片無法載入"),
                          QStringLiteral("The picture cannot be loaded")) +
           QStringLiteral("\n%1\n%2").arg(QDir::toNativeSeparators(path), reason);
}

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

const QStringList& ImageDisplayModes() {
    static const QStringList list = {
        QStringLiteral("随机"),     QStringLiteral("立即显示"), QStringLiteral("左移"),     QStringLiteral("右移"),
        QStringLiteral("上移"),     QStringLiteral("下移"),     QStringLiteral("上拉"),     QStringLiteral("下拉"),
        QStringLiteral("左覆"),     QStringLiteral("右覆"),     QStringLiteral("中覆"),     QStringLiteral("中开"),
        QStringLiteral("水平百页"), QStringLiteral("垂直百页"), QStringLiteral("上下开"),   QStringLiteral("下下合"),
        QStringLiteral("连续左移"), QStringLiteral("连续上移"), QStringLiteral("闪烁"),     QStringLiteral("带边框")};
    return list;
}

const QStringList& ImageExitModes() {
    static const QStringList list = {
        QStringLiteral("随机"),           QStringLiteral("直接退出"),       QStringLiteral("向左清屏"),
        QStringLiteral("向右清屏"),       QStringLiteral("向上清屏"),       QStringLiteral("向下清屏"),
        QStringLiteral("水平百页清屏"),   QStringLiteral("垂直百页清屏"),   QStringLiteral("从中间向2边清"),
        QStringLiteral("从两边向中间清"), QStringLiteral("从中间向上下清"), QStringLiteral("从上下向中间清")};
    return list;
}

const QStringList& ImageSpeeds() {
    static const QStringList list = [] {
        QStringList l{QStringLiteral("1(快)")};
        for (int v = 2; v <= 15; ++v) {
            l << QString::number(v);
        }
        l << QStringLiteral("16(慢)");
        return l;
    }();
    return list;
}

ImageProgramFields ImageProgramFieldsOf(const ItemRow& row) {
    const ImageProgramFields defaults;
    ImageProgramFields f;
    f.displayMode = positionIn(row.dmode, ImageDisplayModes(), defaults.displayMode);
    f.exitMode = positionIn(row.fmode, ImageExitModes(), defaults.exitMode);
    f.speed = positionIn(qRound(row.speed), ImageSpeeds(), defaults.speed);
    f.pageStop = numberIn(row.pagestop, defaults.pageStop);
    f.lastStop = numberIn(row.laststop, defaults.lastStop);
    f.repeat = numberIn(row.repeat, defaults.repeat);
    return f;
}

ContentKind PictureFormatOfFile(const QString& fileName) {
    return fileName.toUpper().endsWith(QStringLiteral(".BMP")) ? ContentKind::BmpPicture : ContentKind::JpegPicture;
}

ContentKind PictureFormatOfFiletype(int filetype) {
    return filetype == storedFiletype(ContentKind::JpegPicture) ? ContentKind::JpegPicture : ContentKind::BmpPicture;
}

QString PictureFormatLabel(ContentKind format) {
    return format == ContentKind::BmpPicture ? QStringLiteral("BMP") : QStringLiteral("JPG");
}

QImage DecodePicture(const QByteArray& bytes, ContentKind format, QString* error) {
    const QString kind = PictureFormatLabel(format);
    if (bytes.isEmpty()) {
        if (error) {
            *error = messages::pick(QStringLiteral("文件是空的"), QStringLiteral("檔案是空的"), QStringLiteral("the file is empty"));
        }
        return {};
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat(format));
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (reader.canRead()) {
        image = reader.read();
    }
    if (image.isNull() && error) {
        *error = messages::pick(QStringLiteral("不是有效的%1图片 (%2)"), QStringLiteral("不是有效的%1圖片 (%2)"),
                                QStringLiteral("not a valid %1 picture (%2)"))
                     .arg(kind, reader.errorString());
    }
    return image;
}

std::optional<ImagePicture> ReadPictureFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = cannotLoad(path, file.errorString());
        }
        return std::nullopt;
    }
    ImagePicture picture;
    picture.bytes = file.readAll();
    picture.format = PictureFormatOfFile(path);
    QString reason;
    picture.image = DecodePicture(picture.bytes, picture.format, &reason);
    if (picture.image.isNull()) {
        if (error) {
            *error = cannotLoad(path, reason);
        }
        return std::nullopt;
    }
    return picture;
}

QString StoredPictureFileName(qint64 reference, const QDateTime& time, int random, int serial, ContentKind format) {
    return QString::number(reference) + time.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
           QString::number(random) + QString::number(serial) + extensionOf(format);
}

std::optional<ImagePicture> LoadStoredPicture(const QByteArray& blob, int filetype, const QString& tempFolder,
                                              const QString& fileName, QString* error) {
    const ContentKind format = PictureFormatOfFiletype(filetype);
    const QString path = QDir(tempFolder).filePath(fileName);
    if (!QDir().mkpath(tempFolder)) {
        if (error) {
            *error = cannotLoad(path, messages::cannotMakeFolder(tempFolder));
        }
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(blob) != blob.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        if (error) {
            *error = cannotLoad(path, reason);
        }
        return std::nullopt;
    }
    file.close();
    // The picture box reads the file back, in the stored format.
    ImagePicture picture;
    picture.format = format;
    if (file.open(QIODevice::ReadOnly)) {
        picture.bytes = file.readAll();
        file.close();
    }
    file.remove();
    QString reason;
    picture.image = DecodePicture(picture.bytes, format, &reason);
    if (picture.image.isNull()) {
        if (error) {
            *error = cannotLoad(path, reason);
        }
        return std::nullopt;
    }
    return picture;
}

SaveOutcome SaveNewImageProgram(Store& store, qint64 screenId, const ImageProgramFields& fields,
                                const ImagePicture& picture) {
    return InsertWithNumbers(store, screenId, 1, [&](int number) {
        items::insertImage(store, imageRow(screenId, number, fields, picture));
    });
}

void UpdateImageProgram(Store& store, qint64 itemId, qint64 screenId, int number, const QString& name,
                        const ImageProgramFields& fields, const ImagePicture& picture) {
    ItemRow row = imageRow(screenId, number, fields, picture);
    row.id = itemId;
    row.name = name;
    items::updateImage(store, row);
}

SaveOutcome SaveImageProgram(Store& store, qint64 itemId, qint64 screenId, const ImageProgramFields& fields,
                             const ImagePicture& picture) {
    return SaveKeepingNumber(
        store, itemId, screenId,
        [&](const ItemRow& stored) {
            UpdateImageProgram(store, itemId, screenId, stored.item, stored.name, fields, picture);
        },
        [&] { return SaveNewImageProgram(store, screenId, fields, picture); });
}

QChar ImageModePreviewCode(int position) {
    if (position < 0 || position >= int(kPreviewCodes.size())) {
        return u'1';
    }
    return QChar::fromLatin1(kPreviewCodes[size_t(position)]);
}

PreviewPageList ImagePreviewPages(const QString& file, const QImage& image, const ImageProgramFields& fields) {
    PreviewPageList list;
    list.pages = {file};
    list.width = image.width();
    list.height = image.height();
    list.modeCode = ImageModePreviewCode(fields.displayMode);
    list.speed = (positionIn(fields.speed, ImageSpeeds(), 0) + 1) * 10;
    list.stayCount = fields.pageStop;
    return list;
}

std::optional<QString> WriteImagePreviewFile(const ImagePicture& picture, const QString& tmpFolder, qint64 reference,
                                             int serial, QString* error) {
    const QString folder = PreviewFolder(tmpFolder, reference);
    const QString path = QDir(folder).filePath(QStringLiteral("%1_picture_%2%3")
                                                   .arg(reference)
                                                   .arg(serial)
                                                   .arg(extensionOf(picture.format)));
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(picture.bytes) != picture.bytes.size() ||
        !file.commit()) {
        if (error) {
            *error = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), file.errorString());
        }
        return std::nullopt;
    }
    return path;
}

}  // namespace lumivex
