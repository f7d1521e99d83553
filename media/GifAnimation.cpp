#include "media/GifAnimation.h"

#include "store/FileIo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace lumivex {

namespace {

void fail(MediaFailure* failure, MediaFailure::Step step, const QString& path, const MediaFailure& reason) {
    if (failure) {
        *failure = reason.at(step, path);
    }
}

MediaFailure frameFailure(MediaFailure::Reason reason, int frame) {
    MediaFailure f = MediaFailure::of(reason);
    f.frame = frame;
    return f;
}

// Walks the blocks of a GIF stream without decoding the pictures and counts
// its frames. The image reader shows a frame whose data breaks off as far
// as it got, so a cut file is found here: a frame (or the header) that ends
// before its data is damage. Anything after the last whole frame that is
// not a block (a missing trailer, stray bytes) ends the stream as the
// trailer would. Returns -1, with the reason, for a damaged stream. The
// canvas is the logical screen, grown to hold every frame.
int countGifFrames(const QByteArray& data, QSize* canvas, MediaFailure* reason) {
    const qsizetype size = data.size();
    auto byte = [&data](qsizetype at) { return quint8(data[at]); };
    auto refuse = [reason](const MediaFailure& why) {
        *reason = why;
        return -1;
    };
    if (size < 13 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a"))) {
        return refuse(MediaFailure::of(MediaFailure::Reason::NotGif));
    }
    *canvas = QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8);
    qsizetype at = 13;
    if (byte(10) & 0x80) {
        at += 3 * (qsizetype(2) << (byte(10) & 7));
    }
    if (at > size) {
        return refuse(MediaFailure::of(MediaFailure::Reason::GifColourTableCut));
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
                return refuse(frameFailure(MediaFailure::Reason::GifFrameCut, frame));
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
                return refuse(frameFailure(MediaFailure::Reason::GifFrameCut, frame));
            }
            frames = frame;
        } else {
            break;  // the trailer, or what stands for it
        }
    }
    if (frames == 0) {
        return refuse(MediaFailure::of(MediaFailure::Reason::GifNoFrame));
    }
    return frames;
}

}  // namespace

std::optional<GifAnimation> readGifAnimation(const QString& path, MediaFailure* failure) {
    constexpr auto loading = MediaFailure::Step::LoadGif;
    files::ReadFailure why = files::ReadFailure::None;
    std::optional<QByteArray> read = files::readFileBounded(path, kMaxGifFileSize, &why);
    if (!read) {
        fail(failure, loading, path, MediaFailure::unreadable(why, kMaxGifFileSize));
        return std::nullopt;
    }
    QByteArray data = std::move(*read);
    MediaFailure reason;
    QSize canvas;
    const int count = countGifFrames(data, &canvas, &reason);
    if (count < 0) {
        fail(failure, loading, path, reason);
        return std::nullopt;
    }
    if (qint64(canvas.width()) * canvas.height() * 4 * count > kMaxGifFrameMemory) {
        MediaFailure tooMuch = MediaFailure::of(MediaFailure::Reason::GifTooMuchMemory);
        tooMuch.frames = count;
        tooMuch.size = canvas;
        tooMuch.limit = kMaxGifFrameMemory;
        fail(failure, loading, path, tooMuch);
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
            MediaFailure unreadable = frameFailure(MediaFailure::Reason::GifFrameUnreadable, i + 1);
            unreadable.detail = reader.errorString();
            fail(failure, loading, path, unreadable);
            return std::nullopt;
        }
        if (animation.size.isEmpty()) {
            animation.size = frame.size();
        }
        animation.frames.append(frame);
    }
    return animation;
}

QString gifFrameFile(const QString& tempFolder, qint64 reference, int index) {
    return QDir(tempFolder).filePath(QString::number(reference) + QString::number(index) + QStringLiteral(".jpg"));
}

int writeGifFrames(const GifAnimation& animation, const QString& tempFolder, qint64 reference,
                   MediaFailure* failure) {
    if (!QDir().mkpath(tempFolder)) {
        fail(failure, MediaFailure::Step::MakeFolder, QString(), MediaFailure::folderNotMade(tempFolder));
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
        files::WriteFailure writeFailure;
        if (written && !files::writeFileSafely(path, jpeg, &writeFailure)) {
            written = false;
            reason = writeFailure.text;
        }
        if (!written) {
            fail(failure, MediaFailure::Step::WriteFile, path,
                 MediaFailure::withDetail(MediaFailure::Reason::SystemError, reason));
            return i;
        }
    }
    return animation.frameCount();
}

}  // namespace lumivex
