#pragma once

// What the content library tells the operator about, as a value: why a
// compilation failed or stopped short, what a complete one could not show,
// why a save stored nothing, why a file could not be imported, read or
// written. The sentence in the interface language is made above
// (contentMessageText, words/ContentTexts.h).

#include "store/FileIo.h"

#include <QString>
#include <QStringList>

namespace lumivex {

struct ContentMessage {
    enum class Kind {
        None,
        NoSuchProgram,         // the program to compile or preview is gone
        NumberOverLimit,       // a program number above 200
        RemoveLineBreaks,      // continuous left scrolling of a text with line breaks
        ScreenTooLarge,        // `width` × `height` (`dual`): a page does not fit a transfer block
        ScreenWidthNotPacked,  // `width` is not a multiple of 8
        ScreenMissing,         // the program's screen is gone
        TextCut,               // the text's `bytes` were cut to one block
        NotInGbk,              // `text`: characters sent as "?"
        PicturesNotSent,       // `names`: picture programs, never compiled
        ProgramsFull,          // the screen has no free run of numbers
        NoRoomBetweenMargins,  // on a `width` × `height` screen
        PictureOutsideFolder,  // `text`: an HTML picture outside the file's folder, left out
        PictureNotEmbedded,    // `text`: an HTML picture that could not be read
        FileUnreadable,        // `path`, and `read` with the bound `limit` when the reader said why
        DocumentTooLarge,      // `path` holds more than `limit` bytes
        DocumentDamaged,       // `path` is a damaged document file
        NotTextOrHtml,         // `path`
        FileNotWritten,        // `path` (shown), and why the system said so in `write`
        PageFileNotWritten,    // `path`: a preview page or its folder
    };

    Kind kind = Kind::None;
    int width = 0;
    int height = 0;
    bool dual = false;
    int bytes = 0;
    QString text;
    QStringList names;
    QString path;
    files::ReadFailure read = files::ReadFailure::None;
    qint64 limit = 0;
    files::WriteFailure write;

    bool isNone() const { return kind == Kind::None; }
    bool operator==(const ContentMessage&) const = default;

    static ContentMessage of(Kind kind) {
        ContentMessage m;
        m.kind = kind;
        return m;
    }
    static ContentMessage screen(Kind kind, int width, int height, bool dual = false) {
        ContentMessage m = of(kind);
        m.width = width;
        m.height = height;
        m.dual = dual;
        return m;
    }
    static ContentMessage textCut(int bytes) {
        ContentMessage m = of(Kind::TextCut);
        m.bytes = bytes;
        return m;
    }
    static ContentMessage withText(Kind kind, const QString& text) {
        ContentMessage m = of(kind);
        m.text = text;
        return m;
    }
    static ContentMessage picturesNotSent(const QStringList& names) {
        ContentMessage m = of(Kind::PicturesNotSent);
        m.names = names;
        return m;
    }
    static ContentMessage file(Kind kind, const QString& path, qint64 limit = 0) {
        ContentMessage m = of(kind);
        m.path = path;
        m.limit = limit;
        return m;
    }
    static ContentMessage unreadable(const QString& path, files::ReadFailure why, qint64 limit) {
        ContentMessage m = file(Kind::FileUnreadable, path, limit);
        m.read = why;
        return m;
    }
    static ContentMessage notWritten(const QString& path, const files::WriteFailure& why) {
        ContentMessage m = file(Kind::FileNotWritten, path);
        m.write = why;
        return m;
    }
};

}  // namespace lumivex
