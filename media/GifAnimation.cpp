#include "media/GifAnimation.h"

#include "store/FileIo.h"
#include "store/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace lumivex {

namespace {

QString cannotLoad(const QString& path, const QString& reason) {
    return messages::pick(QStringLiteral("GIF动画无法加载"), QStringLiteral("GIF動畫無法載入"),
                          QStringLiteral("The GIF animation cannot be loaded")) +
           QStringLiteral("\n%1\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString frameCut(int frame) {
    return messages::pick(QStringLiteral("第 %1 帧不完整"), QStringLiteral("第 %1 幀不完整"),
                          QStringLiteral("frame %1 is cut short"))
        .arg(frame);
}

// Walks the blocks of a GIF stream without decoding the pictures and counts
// its frames. The image reader shows a frame whose data breaks off as far
// as it got, so a cut file is found here: a frame (or the header) that ends
// before its data is damage. Anything after the last whole frame that is
// not a block (a missing trailer, stray bytes) ends the stream as the
// trailer would. Returns -1, with the reason, for a damaged stream. The
// canvas is the logical screen, grown to hold every frame.
int countGifFrames(const QByteArray& data, QSize* canvas, QString* reason) {
    const qsizetype size = data.size();
    auto byte = [&data](qsizetype at) { return quint8(data[at]); };
    auto fail = [reason](const QString& why) {
        *reason = why;
        return -1;
    };
    if (size < 13 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a"))) {
        return fail(messages::pick(QStringLiteral("不是GIF图片"), QStringLiteral("不是GIF圖片"),
                                   QStringLiteral("not a GIF picture")));
    }
    *canvas = QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8);
    qsizetype at = 13;
    if (byte(10) & 0x80) {
        at += 3 * (qsizetype(2) << (byte(10) & 7));
    }
    if (at > size) {
        return fail(messages::pick(QStringLiteral("颜色表不完整"), QStringLiteral("顏色表不完整"),
                                   QStringLiteral("its colour table is cut short")));
    }
    // Skips data sub-blocks and their terminator; false when the data ends
    // first.
    auto skipSubBlocks = [&]() {
        while (at < size) {
            const int length = byte(at);
            at += 1 + length;
            if (length == 0) {
                return true;
            }
        }
        return false;
    };
    int frames = 0;
    while (at < size) {
        const quint8 block = byte(at++);
        if (block == 0x21) {
            ++at;  // the extension's label
            if (!skipSubBlocks()) {
                break;  // cut after the last whole frame
            }
        } else if (block == 0x2C) {
            const int frame = frames + 1;
            if (at + 9 > size) {
                return fail(frameCut(frame));
            }
            const int right = (byte(at) | byte(at + 1) << 8) + (byte(at + 4) | byte(at + 5) << 8);
            const int bottom = (byte(at + 2) | byte(at + 3) << 8) + (byte(at + 6) | byte(at + 7) << 8);
            *canvas = canvas->expandedTo(QSize(right, bottom));
            const quint8 packed = byte(at + 8);
            at += 9;
            if (packed & 0x80) {
                at += 3 * (qsizetype(2) << (packed & 7));
            }
            ++at;  // the LZW code size
            if (!skipSubBlocks()) {
                return fail(frameCut(frame));
            }
            frames = frame;
        } else {
            break;  // the trailer, or what stands for it
        }
    }
    if (frames == 0) {
        return fail(messages::pick(QStringLiteral("没有图像帧"), QStringLiteral("沒有圖像幀"), QStringLiteral("it holds no frame")));
    }
    return frames;
}

}  // namespace

std::optional<GifAnimation> readGifAnimation(const QString& path, QString* error) {
    files::ReadFailure why = files::ReadFailure::None;
    std::optional<QByteArray> read = files::readFileBounded(path, kMaxGifFileSize, &why);
    if (!read) {
        if (error) {
            *error = cannotLoad(path, files::readFailureText(path, why, kMaxGifFileSize));
        }
        return std::nullopt;
    }
    QByteArray data = std::move(*read);
    QString reason;
    QSize canvas;
    const int count = countGifFrames(data, &canvas, &reason);
    if (count < 0) {
        if (error) {
            *error = cannotLoad(path, reason);
        }
        return std::nullopt;
    }
    if (qint64(canvas.width()) * canvas.height() * 4 * count > kMaxGifFrameMemory) {
        if (error) {
            *error = cannotLoad(path, messages::pick(QStringLiteral("%1 帧 %2 × %3 的画面需要超过 %4 MB 内存"),
                                                     QStringLiteral("%1 幀 %2 × %3 的畫面需要超過 %4 MB 記憶體"),
                                                     QStringLiteral("%1 frames of %2 × %3 need more than %4 MB of memory"))
                                          .arg(count)
                                          .arg(canvas.width())
                                          .arg(canvas.height())
                                          .arg(kMaxGifFrameMemory / (1024 * 1024)));
        }
        return std::nullopt;
    }
    // The reader composes each frame over the canvas that the frames before
    // it left, honouring their disposal (keep, restore to background,
    // restore to previous), and returns whole canvases.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    GifAnimation animation;
    for (int i = 0; i < count; ++i) {
        QImage frame = reader.read();
        if (frame.isNull()) {
            if (error) {
                *error = cannotLoad(path, messages::pick(QStringLiteral("第 %1 帧无法读取 (%2)"), QStringLiteral("第 %1 幀無法讀取 (%2)"),
                                                         QStringLiteral("frame %1 cannot be read (%2)"))
                                               .arg(i + 1)
                                               .arg(reader.errorString()));
            }
            return std::nullopt;
        }
        if (animation.size.isEmpty()) {
            animation.size = frame.size();
        }
        animation.frames.append(frame);
    }
    return animation;
}

QString gifFrameEntry(int number) { return QStringLiteral(" 第 %1 帧 ").arg(number); }

QString gifFrameFile(const QString& tempFolder, qint64 reference, int index) {
    return QDir(tempFolder).filePath(QString::number(reference) + QString::number(index) + QStringLiteral(".jpg"));
}

int writeGifFrames(const GifAnimation& animation, const QString& tempFolder, qint64 reference, QString* error) {
    if (!QDir().mkpath(tempFolder)) {
        if (error) {
            *error = messages::cannotMakeFolder(tempFolder);
        }
        return 0;
    }
    for (int i = 0; i < animation.frameCount(); ++i) {
        const QString path = gifFrameFile(tempFolder, reference, i);
        // JPEG has no transparency: transparent parts become black, as on
        // the screen.
        QImage frame(animation.frames[i].size(), QImage::Format_RGB32);
        frame.fill(Qt::black);
        {
            QPainter painter(&frame);
            painter.drawImage(0, 0, animation.frames[i]);
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        bool written = writer.write(frame);
        QString reason = writer.errorString();
        files::WriteFailure failure;
        if (written && !files::writeFileSafely(path, jpeg, &failure)) {
            written = false;
            reason = failure.text;
        }
        if (!written) {
            if (error) {
                *error = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason);
            }
            return i;
        }
    }
    return animation.frameCount();
}

}  // namespace lumivex
