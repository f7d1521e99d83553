#include "cli/Output.h"

#include "cli/Cli.h"
#include "store/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace lumivex::cli {

namespace {

QString cannotWrite(const QString& path, int error) {
    using messages::pick;
    const QString shown = path == QStringLiteral("-")
                              ? pick(QStringLiteral("标准输出"), QStringLiteral("標準輸出"), QStringLiteral("standard output"))
                              : QDir::toNativeSeparators(path);
    QString why;
    switch (error) {
    case ENOSPC:
        why = pick(QStringLiteral("磁盘已满"), QStringLiteral("磁碟已滿"), QStringLiteral("the disk is full"));
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = pick(QStringLiteral("没有写入权限"), QStringLiteral("沒有寫入權限"), QStringLiteral("writing is not allowed"));
        break;
    case ENOENT:
        why = pick(QStringLiteral("所在文件夹不存在"), QStringLiteral("所在資料夾不存在"),
                   QStringLiteral("its folder does not exist"));
        break;
    case EISDIR:
        why = pick(QStringLiteral("这是一个文件夹"), QStringLiteral("這是一個資料夾"), QStringLiteral("it is a folder"));
        break;
    case EPIPE:
        why = pick(QStringLiteral("读取的一方已关闭"), QStringLiteral("讀取的一方已關閉"),
                   QStringLiteral("the reading side has closed"));
        break;
    default:
        break;
    }
    if (why.isEmpty()) {
        return pick(QStringLiteral("无法写入 %1"), QStringLiteral("無法寫入 %1"), QStringLiteral("%1 cannot be written."))
            .arg(shown);
    }
    return pick(QStringLiteral("无法写入 %1: %2"), QStringLiteral("無法寫入 %1: %2"),
                QStringLiteral("%1 cannot be written: %2."))
        .arg(shown, why);
}

bool writeStandardOutput(const QByteArray& bytes, QString* error) {
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    if (written != size_t(bytes.size()) || std::fflush(stdout) != 0) {
        *error = cannotWrite(QStringLiteral("-"), errno);
        return false;
    }
    return true;
}

#ifdef Q_OS_UNIX
// A FIFO, device or socket: written where it is, never replaced.
bool isSpecialFile(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool writeSpecial(const QString& path, const QByteArray& bytes, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = cannotWrite(path, errno);
        return false;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            ::close(fd);
            *error = cannotWrite(path, e);
            return false;
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0 && errno != EINTR) {
        *error = cannotWrite(path, errno);
        return false;
    }
    return true;
}
#endif

}  // namespace

bool isStandardOutput(const QString& path) { return path == QStringLiteral("-"); }

bool writeOutput(const QString& path, const QByteArray& bytes, QString* error) {
    if (isStandardOutput(path)) {
        return writeStandardOutput(bytes, error);
    }
#ifdef Q_OS_UNIX
    if (isSpecialFile(path)) {
        return writeSpecial(path, bytes, error);
    }
#endif
    if (QFileInfo(path).isDir()) {
        *error = cannotWrite(path, EISDIR);
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, QFileInfo(QFileInfo(path).absolutePath()).isDir() ? errno : ENOENT);
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = cannotWrite(path, errno);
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
