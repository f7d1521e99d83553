#include "content/TextFiles.h"

#include "content/DocumentImport.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace lumivex {

namespace {

QString unifyLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

QString DecodeTextFile(const QByteArray& bytes) { return unifyLineEnds(DecodeTextFile(bytes, false)); }

bool ReadTextFile(const QString& path, QString* text, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    *text = DecodeTextFile(f.readAll());
    return true;
}

QByteArray EncodeTextFileForPlatform(const QString& text) {
    const QString lines = unifyLineEnds(text);
#ifdef Q_OS_WIN
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(QString(lines).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
#else
    return lines.toUtf8();
#endif
}

bool WriteTextFile(const QString& path, const QString& text, QString* error) {
    QSaveFile f(path);
    const QByteArray bytes = EncodeTextFileForPlatform(text);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace lumivex
