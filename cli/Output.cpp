/*
 * Writes a command's bytes either to standard output, chosen by the path "-", or to a file through
 * files::writeFileSafely. Any failure becomes one message in the run's language that names
 * standard output or the native form of the path. writeOutput hands that message back to its
 * caller, while makeOutputFolder prints its own failure on stderr. pngBytes encodes a picture in
 * memory so that it can be passed straight to writeOutput.
 */
#include "cli/Output.h"

#include "cli/Cli.h"
#include "store/FileIo.h"
#include "store/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace lumivex::cli {

namespace {

QString cannotWrite(const QString& path, int error) {
    const QString shown = path == QStringLiteral("-")
                              ? messages::pick(QStringLiteral("标准输出"), QStringLiteral("標準輸出"),
                                               QStringLiteral("standard output"))
                              : QDir::toNativeSeparators(path);
    return files::writeFailureText(shown, files::WriteFailure{error, QString()});
}

bool writeStandardOutput(const QByteArray& bytes, QString* error) {
#ifdef Q_OS_WIN
    // Standard output is put in binary mode so that PNG bytes pass through without newline
    // translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // errno is cleared first so that a short write or a failed flush reports this call's error,
    // not one left over from earlier.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    if (written != size_t(bytes.size()) || std::fflush(stdout) != 0) {
        *error = cannotWrite(QStringLiteral("-"), errno);
        return false;
    }
    return true;
}

}  // namespace

bool isStandardOutput(const QString& path) { return path == QStringLiteral("-"); }

bool writeOutput(const QString& path, const QByteArray& bytes, QString* error) {
    if (isStandardOutput(path)) {
        return writeStandardOutput(bytes, error);
    }
    files::WriteFailure failure;
    if (!files::writeFileSafely(path, bytes, &failure)) {
        *error = cannotWrite(path, failure.code);
        return false;
    }
    return true;
}

bool makeOutputFolder(const QString& dir) {
    if (QDir().mkpath(dir)) {
        return true;
    }
    err(messages::pick(QStringLiteral("无法创建文件夹 %1"), QStringLiteral("無法建立資料夾 %1"),
                       QStringLiteral("The folder %1 cannot be made."))
            .arg(QDir::toNativeSeparators(dir)));
    return false;
}

QByteArray pngBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace lumivex::cli
