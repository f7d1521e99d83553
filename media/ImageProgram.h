#pragma once

// Image programs: one JPEG or BMP picture, kept in `items` exactly as it
// was loaded, with the effect and timing settings of the other programs.
// Unlike text and rich-text programs, the display mode, exit mode and speed
// are stored as list positions. Image programs are stored only; no compiler
// takes them.
//
// Everything here works without windows: the image editor, the command-line
// tool and the tests share it.

#include "content/PreviewPageList.h"
#include "content/ProgramSave.h"
#include "domain/ProgramKind.h"
#include "media/MediaFailure.h"
#include "store/Store.h"
#include "store/Tables.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace lumivex {

// The lengths of the image editor's lists, whose positions are stored; their
// captions, in stored order, are imageDisplayModeCaptions, imageExitModeCaptions
// and imageSpeedCaptions (words/MediaTexts.h).
constexpr int kImageDisplayModeCount = 20;  // 随机 … 带边框
constexpr int kImageExitModeCount = 12;     // 随机 … 从上下向中间清
constexpr int kImageSpeedCount = 16;        // 1(快), 2 … 15, 16(慢)

// Settings of an image program: list positions and the three numbers.
struct ImageProgramFields {
    int displayMode = 1;  // "立即显示"
    int exitMode = 1;     // "直接退出"
    int speed = 0;        // "1(快)"
    int pageStop = 1;     // "页间停留", 0-254
    int lastStop = 1;     // "末页停留", 0-254
    int repeat = 5;       // "播放次数", 0-254
};

// The settings of a stored image program; positions outside a list keep
// the default.
ImageProgramFields imageProgramFieldsOf(const ItemRow& row);

// The picture of an image program: the file's bytes as loaded, their
// format, and the decoded picture.
struct ImagePicture {
    QByteArray bytes;
    ContentKind format = ContentKind::JpegPicture;
    QImage image;
    bool isNull() const { return bytes.isEmpty(); }
};

// The format a picture file is read as, by its extension: ".bmp" in any
// letter case is a bitmap, every other name a JPEG picture.
ContentKind pictureFormatOfFile(const QString& fileName);
// The format of a stored `filetype`: 3 is JPEG, anything else a bitmap.
ContentKind pictureFormatOfFiletype(int filetype);
// "JPG" or "BMP".
QString pictureFormatLabel(ContentKind format);

// Bounds of a picture: its file may be as large as what a U-disk program
// file can carry (255 records of 16 KiB), and its decoded picture may have
// at most 4096 × 4096 pixels.
constexpr qint64 kMaxPictureFileSize = qint64(255) * 16384;
constexpr int kMaxPictureSide = 4096;

// Decodes picture bytes strictly as the given format: a PNG named ".jpg" is
// not a JPEG picture. A null image, with the reason, when they do not decode,
// are past the bounds above (checked before decoding), or are damaged: a
// JPEG stream that breaks off before its end marker, a BMP whose pixel rows
// are not all in the file.
QImage decodePicture(const QByteArray& bytes, ContentKind format, MediaFailure* failure);

// Reads a picture file in the format of its extension. None, with why (a
// LoadPicture failure of the file), when it cannot be read or is not a
// picture of that format.
std::optional<ImagePicture> readPictureFile(const QString& path, MediaFailure* failure);

// Name of the working file through which a stored picture is reopened: the
// editor's program reference, the time as yyyy_MM_dd_hh_mm_ss, a random
// number and the temporary-file serial, ".JPG" or ".BMP".
QString storedPictureFileName(qint64 reference, const QDateTime& time, int random, int serial, ContentKind format);

// Reopens a stored picture: the blob is written to `fileName` in
// `tempFolder` (made when missing), read from there in the stored format,
// and the file is removed again. None, with why (a LoadPicture failure of
// the working file), when the blob is empty or does not decode, or the file
// cannot be written.
std::optional<ImagePicture> loadStoredPicture(const QByteArray& blob, int filetype, const QString& tempFolder,
                                              const QString& fileName, MediaFailure* failure);

// Saves a new image program, named "BMP", of the screen under its first
// free number ("节目已满!" when there is none) and reads back its id.
SaveOutcome saveNewImageProgram(Store& store, qint64 screenId, const ImageProgramFields& fields,
                                const ImagePicture& picture);
// Saves an image program that is stored already, keeping its number and
// its name (which the tree may have changed since the first save).
void updateImageProgram(Store& store, qint64 itemId, qint64 screenId, int number, const QString& name,
                        const ImageProgramFields& fields, const ImagePicture& picture);
// The image editor's save: saveKeepingNumber over the two above.
SaveOutcome saveImageProgram(Store& store, qint64 itemId, qint64 screenId, const ImageProgramFields& fields,
                             const ImagePicture& picture);

// The preview of a picture: the one page, at the picture's own size (not
// stretched), entering with the effect of the same name as the display mode
// at the speed's value × 10 per step. `file` is where the picture's bytes
// were written for the preview window.
PreviewPageList imagePreviewPages(const QString& file, const QImage& image, const ImageProgramFields& fields);
// Writes the picture's bytes for the preview window into the program's
// working folder under `tmpFolder` ("<reference>/<reference>_picture_<serial>"
// with the format's extension); the window removes the file when it gets
// the next list. None, with why (a WriteFile failure of that file), when it
// cannot be written.
std::optional<QString> writeImagePreviewFile(const ImagePicture& picture, const QString& tmpFolder, qint64 reference,
                                             int serial, MediaFailure* failure);
// The display-mode code of the effect lists that has the same name as the
// image list's entry at `position`; '1' (at once) for entries without one.
QChar imageModePreviewCode(int position);

}  // namespace lumivex
