/*
 * Reads and writes the plain-text files of text programs. Reading takes at most kMaxImportFileSize
 * bytes, decodes them with the two-argument decodeTextFile and makes every line end "\n". Writing
 * encodes the text for this platform and hands it to writeFileSafely. Both return false on failure
 * and put the operator's sentence in `error`.
 */
#include "content/TextFiles.h"

#include "content/DocumentImport.h"
#include "store/FileIo.h"

#include <QDir>
#include <QStringEncoder>

namespace lumivex {

namespace {

QString unifyLineEnds(QString text) {
    // CR LF has to go before lone CR, or "a\r\nb" would become "a\n\nb" instead of "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

QString decodeTextFile(const QByteArray& bytes) { return unifyLineEnds(decodeTextFile(bytes, false)); }

bool readTextFile(const QString& path, QString* text, QString* error) {
    files::ReadFailure why = files::ReadFailure::None;
    const std::optional<QByteArray> bytes = files::readFileBounded(path, kMaxImportFileSize, &why);
    if (!bytes) {
        *error = files::readFailureText(path, why, kMaxImportFileSize);
        return false;
    }
    *text = decodeTextFile(*bytes);
    return true;
}

QByteArray encodeTextFileForPlatform(const QString& text) {
    const QString lines = unifyLineEnds(text);
#ifdef Q_OS_WIN
    // Line ends were made "\n" first, so a CR LF already in the text becomes one CR LF here, not
    // "\r\r\n".
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(QString(lines).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
#else
    return lines.toUtf8();
#endif
}

bool writeTextFile(const QString& path, const QString& text, QString* error) {
    files::WriteFailure failure;
    if (!files::writeFileSafely(path, encodeTextFileForPlatform(text), &failure)) {
        *error = files::writeFailureText(QDir::toNativeSeparators(path), failure);
        return false;
    }
    return true;
}

}  // namespace lumivex
