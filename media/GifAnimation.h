#pragma once

// The frames of an animated GIF as the animation shows them: each frame
// composed over what the frames before it left on the canvas, as their
// disposal asks, at the canvas size. The GIF editor splits a file into
// these frames, lists them and writes each one as a JPEG picture.

#include "media/MediaFailure.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace lumivex {

// Bounds of what the GIF editor reads: the file's size, and the memory its
// frames need once decoded (each frame is kept as a whole canvas of 4 bytes
// a pixel). A file past either is refused before any frame is decoded.
constexpr qint64 kMaxGifFileSize = 16 * 1024 * 1024;
constexpr qint64 kMaxGifFrameMemory = 256 * 1024 * 1024;

struct GifAnimation {
    QSize size;            // the canvas
    QList<QImage> frames;  // in file order, each of the canvas size
    int frameCount() const { return int(frames.size()); }
};

// Reads every frame of a GIF file. None, with why (a LoadGif failure of the
// file), when the file cannot be opened, is not a GIF picture, breaks off
// before its last frame (a damaged file gives no frames at all), or is past
// the bounds above.
std::optional<GifAnimation> readGifAnimation(const QString& path, MediaFailure* failure);

// The frame list's entries are gifFrameEntry (words/MediaTexts.h).

// The file frame `index` (from 0) is written to: the editor's program
// reference and the index written next to each other, ".jpg", in
// `tempFolder` ("-10.jpg", "-11.jpg" … "-110.jpg" for reference -1).
QString gifFrameFile(const QString& tempFolder, qint64 reference, int index);

// Writes every frame as a JPEG picture under gifFrameFile's names, making
// the folder when it is missing. Returns the number of files written; on a
// failure it stops there, with why in `failure` (MakeFolder for the folder,
// WriteFile for a frame's file).
int writeGifFrames(const GifAnimation& animation, const QString& tempFolder, qint64 reference,
                   MediaFailure* failure);

}  // namespace lumivex
