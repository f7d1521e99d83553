/*
 * Brings an outside file into a Document. importDocumentFile reads the file under a size cap,
 * which is raised when the first bytes carry the stored-format magic. Stored documents then go to
 * loadDocument. Any other bytes must pass looksLikeText; the suffix or the opening markup then
 * chooses between importHtml and importPlainText, both fed text from decodeTextFile. importHtml
 * lets Qt parse the markup and resolves each picture name through a callback that reads only files
 * under the HTML file's folder. Refusals go to the optional error string, and pictures left out go
 * to the optional warnings list.
 */
#include "content/DocumentImport.h"

#include "content/DocumentFormat.h"
#include "content/PlainText.h"
#include "store/FileIo.h"
#include "store/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace lumivex {

// Tries the encodings in a fixed order: the HTML charset declaration (HTML only), then a
// byte-order mark, then strict UTF-8, then GBK. When this Qt build has no GBK decoder, the UTF-8
// text is returned, replacement characters included.
QString decodeTextFile(const QByteArray& bytes, bool html) {
    if (html) {
        const std::optional<QStringConverter::Encoding> declared = QStringConverter::encodingForHtml(bytes);
        if (declared) {
            QStringDecoder d(*declared);
            return d.decode(bytes);
        }
    }
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence, such as a lone 0xB0 byte, sends the whole file to GBK; valid
    // UTF-8 never reaches it.
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? QString(gbk.decode(bytes)) : text;
}

// Undo is switched off while the HTML replaces the content, which also drops the undo history. The
// earlier setting is restored at the end.
void importHtml(Document& doc, const QString& html, const QString& baseFolder, QStringList* warnings) {
    QTextDocument* td = doc.textDocument();
    const QMargins margins = doc.margins();
    const bool undo = td->isUndoRedoEnabled();
    td->setUndoRedoEnabled(false);
    td->setHtml(html);
    // Qt's own document margin is zeroed and the Document's margins are put back, so the HTML
    // cannot change the page layout.
    td->setDocumentMargin(0);
    doc.setMargins(margins);
    const QDir base(baseFolder);
    // Canonical, so links and ".." are resolved on both sides of the containment test below.
    const QString root = QFileInfo(baseFolder).canonicalFilePath();
    doc.adoptForeignFormats([&base, &root, warnings](const QString& name) {
        const QUrl url(name);
        QString path;
        // A file URL gives its local path. No scheme, or a one-letter scheme on an absolute name
        // (a drive letter as in "C:/p.png"), is read as a path; a relative one is percent-decoded
        // and joined to the folder. Any other scheme leaves the path empty, so nothing is read and
        // the generic warning follows.
        if (url.isLocalFile()) {
            path = url.toLocalFile();
        } else if (url.scheme().isEmpty() || (url.scheme().size() == 1 && QDir::isAbsolutePath(name))) {
            // A path, relative to the HTML file's folder or absolute.
            path = QDir::isAbsolutePath(name) ? name : base.filePath(QUrl::fromPercentEncoding(name.toUtf8()));
        }
        // Only pictures in the HTML file's folder or below it are read (links
        // resolved), so a file cannot carry other files of the machine into
        // a program.
        const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        // The trailing "/" keeps a sibling from passing: with root "/a/b", "/a/bc/p.png" does not
        // start with "/a/b/" and is refused.
        if (!canonical.isEmpty() && !root.isEmpty() && !canonical.startsWith(root + QLatin1Char('/'))) {
            if (warnings) {
                warnings->append(messages::pick(QStringLiteral("图片不在 HTML 文件所在的文件夹中,未嵌入: %1"),
                                                QStringLiteral("圖片不在 HTML 檔所在的資料夾中,未嵌入: %1"),
                                                QStringLiteral("The picture is outside the HTML file's folder and was "
                                                               "not embedded: %1"))
                                     .arg(name));
            }
            // A null image leaves the picture out. Returning here gives this one warning and not
            // the generic one as well.
            return QImage();
        }
        QImage img;
        if (!canonical.isEmpty()) {
            // A regular file of bounded size: a FIFO or a device is never opened for reading.
            std::optional<QByteArray> bytes =
                files::readFileBounded(canonical, kMaxHtmlPictureSize, nullptr, files::FileKinds::RegularOnly);
            if (bytes) {
                QBuffer buffer(&*bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                // Applies orientation metadata stored in the picture, so the embedded image is
                // upright.
                reader.setAutoTransform(true);
                img = reader.read();
            }
        }
        // Covers a missing, oversized, non-regular or undecodable file and a name that resolved to
        // no path.
        if (img.isNull() && warnings) {
            warnings->append(messages::pick(QStringLiteral("图片未能嵌入: %1"), QStringLiteral("圖片未能嵌入: %1"),
                                            QStringLiteral("The picture was not embedded: %1"))
                                 .arg(name));
        }
        return img;
    });
    td->setUndoRedoEnabled(undo);
}

// Only one final break is dropped, and "\r\n" is tested first so both of its characters go. For
// example, "a\nb\n" becomes "a\nb" (two paragraphs), while "a\n\n" keeps one break and ends in an
// empty paragraph.
void importPlainText(Document& doc, const QString& text) {
    doc.clear();
    QTextCursor c(doc.textDocument());
    // A final line break ends the last line; it starts no empty paragraph.
    qsizetype end = text.size();
    if (text.endsWith(QStringLiteral("\r\n"))) {
        end -= 2;
    } else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        end -= 1;
    }
    doc.insertText(c, text.left(end), 0);
}

bool looksLikeText(const QByteArray& bytes) {
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    // UTF-16 and UTF-32 hold NUL bytes in ordinary ASCII text, so only their byte-order marks let
    // NUL bytes through; a UTF-8 mark does not.
    const bool wide = bom && *bom != QStringConverter::Utf8;
    if (!wide && bytes.contains('\0')) {
        return false;
    }
    const QString text = decodeTextFile(bytes, false);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Rejects C0 controls except TAB, LF, CR, FF and VT, and rejects DEL. A single ESC (0x1B)
        // therefore marks the file as not text.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') || u == 0x7F) {
            return false;
        }
    }
    return true;
}

bool importDocumentFile(Document& doc, const QString& path, QString* error, QStringList* warnings) {
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    auto unreadable = [&] {
        return fail(messages::pick(QStringLiteral("无法读取 %1"), QStringLiteral("無法讀取 %1"),
                                   QStringLiteral("%1 cannot be read."))
                        .arg(shown));
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.error() != QFileDevice::NoError) {
        return unreadable();
    }
    // Read one byte past the limit: a device or pipe that never ends is
    // refused without reading it all. A document file, known by its first
    // bytes, may be larger: it carries its pictures.
    QByteArray bytes;
    // The loop stops once the bytes exceed the limit or a read comes back empty. It asks for at
    // most 1 MiB at a time and never past limit + 1. For example, a 5 MiB text file stops at 4 MiB
    // + 1 bytes and is refused below.
    qint64 limit = kMaxImportFileSize;
    while (bytes.size() <= limit) {
        // A pipe gives what it has at each read; the end is an empty read.
        const QByteArray chunk = f.read(std::min<qint64>(limit + 1 - bytes.size(), 1024 * 1024));
        if (chunk.isEmpty()) {
            break;
        }
        bytes += chunk;
        // Checked after each chunk while the small limit holds, so magic bytes split across short
        // pipe reads are still found once enough has arrived.
        if (limit == kMaxImportFileSize && looksLikeDocument(bytes)) {
            limit = kMaxDocumentFileSize;
        }
    }
    // A failed read also returns an empty chunk and ends the loop, so the error is caught here.
    if (f.error() != QFileDevice::NoError) {
        return unreadable();
    }
    if (bytes.size() > limit) {
        // The limit is shown in whole MiB: 4 for text, 64 for a document file.
        return fail(messages::pick(QStringLiteral("%1 太大:文档最多 %2 MB"), QStringLiteral("%1 太大:文件最多 %2 MB"),
                                   QStringLiteral("%1 is too large: a document may have at most %2 MB."))
                        .arg(shown)
                        .arg(limit / (1024 * 1024)));
    }
    // The stored format is tested first, so a damaged document is refused and is never imported as
    // text.
    if (looksLikeDocument(bytes)) {
        if (!loadDocument(doc, bytes)) {
            return fail(messages::pick(QStringLiteral("%1 是损坏的节目文档"), QStringLiteral("%1 是損壞的節目文件"),
                                       QStringLiteral("%1 is a damaged document file."))
                            .arg(shown));
        }
        return true;
    }
    if (!looksLikeText(bytes)) {
        return fail(messages::pick(QStringLiteral("%1 不是文本文件或 HTML 文件"),
                                   QStringLiteral("%1 不是文字檔或 HTML 檔"),
                                   QStringLiteral("%1 is not a text or HTML file."))
                        .arg(shown));
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The first 512 bytes, trimmed and lowercased, catch HTML that has no HTML suffix.
    const QByteArray head = bytes.left(512).trimmed().toLower();
    const bool html = suffix == QStringLiteral("htm") || suffix == QStringLiteral("html") ||
                      suffix == QStringLiteral("xhtml") || head.startsWith("<!doctype html") ||
                      head.startsWith("<html");
    // Decoded with the HTML flag, so a charset declared in the markup is honoured.
    const QString text = decodeTextFile(bytes, html);
    if (html) {
        importHtml(doc, text, QFileInfo(path).absolutePath(), warnings);
    } else {
        importPlainText(doc, text);
    }
    return true;
}

}  // namespace lumivex
