#include "content/DocumentImport.h"

#include "content/DocumentFormat.h"
#include "content/PlainText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace lumivex {

QString DecodeTextFile(const QByteArray& bytes, bool html) {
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
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? QString(gbk.decode(bytes)) : text;
}

void ImportHtml(Document& doc, const QString& html, const QString& baseFolder, QStringList* warnings) {
    QTextDocument* td = doc.textDocument();
    const QMargins margins = doc.margins();
    const bool undo = td->isUndoRedoEnabled();
    td->setUndoRedoEnabled(false);
    td->setHtml(html);
    td->setDocumentMargin(0);
    doc.setMargins(margins);
    const QDir base(baseFolder);
    doc.adoptForeignFormats([&base, warnings](const QString& name) {
        const QUrl url(name);
        QString path;
        if (url.isLocalFile()) {
            path = url.toLocalFile();
        } else if (url.scheme().isEmpty() || (url.scheme().size() == 1 && QDir::isAbsolutePath(name))) {
            // A path, relative to the HTML file's folder or absolute.
            path = QDir::isAbsolutePath(name) ? name : base.filePath(QUrl::fromPercentEncoding(name.toUtf8()));
        }
        QImage img;
        if (!path.isEmpty()) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            img = reader.read();
        }
        if (img.isNull() && warnings) {
            warnings->append(QStringLiteral("picture not embedded: %1").arg(name));
        }
        return img;
    });
    td->setUndoRedoEnabled(undo);
}

void ImportPlainText(Document& doc, const QString& text) {
    doc.clear();
    QTextCursor c(doc.textDocument());
    doc.insertText(c, text, 0);
}

bool ImportDocumentFile(Document& doc, const QString& path, QString* error, QStringList* warnings) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        }
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (LooksLikeDocument(bytes)) {
        if (!LoadDocument(doc, bytes)) {
            if (error) {
                *error = QStringLiteral("%1 is a damaged document file").arg(QDir::toNativeSeparators(path));
            }
            return false;
        }
        return true;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray head = bytes.left(512).trimmed().toLower();
    const bool html = suffix == QStringLiteral("htm") || suffix == QStringLiteral("html") ||
                      suffix == QStringLiteral("xhtml") || head.startsWith("<!doctype html") ||
                      head.startsWith("<html");
    const QString text = DecodeTextFile(bytes, html);
    if (html) {
        ImportHtml(doc, text, QFileInfo(path).absolutePath(), warnings);
    } else {
        ImportPlainText(doc, text);
    }
    return true;
}

}  // namespace lumivex
