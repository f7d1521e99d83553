#pragma once

// Why a picture or a GIF animation could not be loaded, or one of their
// working files (a reopened picture, the preview's copy, a GIF frame) not
// written, as a value; the operator's sentence for it is mediaFailureText
// (words/MediaTexts.h).

#include "domain/ProgramKind.h"
#include "store/FileIo.h"

#include <QSize>
#include <QString>

namespace lumivex {

struct MediaFailure {
    // What was being done; it frames the reason.
    enum class Step {
        None,
        LoadPicture,  // a picture file or a stored picture: `path`, then the reason
        LoadGif,      // a GIF file: `path`, then the reason
        WriteFile,    // a working file: `path`, then the reason
        MakeFolder,   // a working folder: the reason alone
    };
    enum class Reason {
        None,
        Unreadable,          // `path` could not be read: `read`, with the bound `limit`
        FolderNotMade,       // `folder` could not be made
        SystemError,         // `detail`: the system's or the image writer's own words
        EmptyFile,           // picture bytes: none at all
        PictureDamaged,      // picture bytes of `format` that break off
        PictureTooLarge,     // a picture of `size`, past `limit` pixels a side
        PictureNotValid,     // not a picture of `format`; `detail`: the image reader's words
        NotGif,              // no GIF header
        GifColourTableCut,   // the GIF's colour table breaks off
        GifFrameCut,         // frame `frame` (from 1) breaks off
        GifNoFrame,          // a GIF without any frame
        GifTooMuchMemory,    // `frames` frames of `size` need more than `limit` bytes
        GifFrameUnreadable,  // frame `frame` (from 1) does not decode; `detail`: the reader's words
    };

    Step step = Step::None;
    Reason reason = Reason::None;
    QString path;
    QString folder;
    files::ReadFailure read = files::ReadFailure::None;
    qint64 limit = 0;
    ContentKind format = ContentKind::JpegPicture;
    QSize size;
    int frame = 0;
    int frames = 0;
    QString detail;

    bool isNone() const { return reason == Reason::None; }
    bool operator==(const MediaFailure&) const = default;

    static MediaFailure of(Reason reason) {
        MediaFailure f;
        f.reason = reason;
        return f;
    }
    static MediaFailure withDetail(Reason reason, const QString& detail) {
        MediaFailure f = of(reason);
        f.detail = detail;
        return f;
    }
    static MediaFailure unreadable(files::ReadFailure read, qint64 limit) {
        MediaFailure f = of(Reason::Unreadable);
        f.read = read;
        f.limit = limit;
        return f;
    }
    static MediaFailure folderNotMade(const QString& folder) {
        MediaFailure f = of(Reason::FolderNotMade);
        f.folder = folder;
        return f;
    }
    // The same reason, framed by what was being done to `path`.
    MediaFailure at(Step doing, const QString& file) const {
        MediaFailure f = *this;
        f.step = doing;
        f.path = file;
        return f;
    }
};

}  // namespace lumivex
