/*
 * Implements whole-file writes that either fully replace a regular file or leave it as it was,
 * bounded whole-file reads, and the operator's texts for their failures. writeFileSafely sends
 * special files to an in-place write and regular files through QSaveFile, recording the errno and
 * text of the first failing step. readFileBounded reads in chunks until end of file or one byte
 * past the bound. On non-Unix builds the special-file path is compiled out and reads go through
 * QFile.
 */
#include "store/FileIo.h"

#include "store/Messages.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumivex::files {

namespace {

// Always returns false so callers can return its result; a null failure is allowed, and an empty
// text with a nonzero code is filled from strerror.
bool failWith(WriteFailure* failure, int code, const QString& text) {
    if (failure) {
        failure->code = code;
        failure->text = text.isEmpty() && code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : text;
    }
    return false;
}

#ifdef Q_OS_UNIX
// write may take fewer bytes than asked, as pipes often do, so the loop advances by what was
// taken; an interruption by a signal retries, any other error stops with errno saved.
bool writeAll(int fd, QByteArrayView bytes, int* error) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool writeSpecial(const QString& path, QByteArrayView bytes, WriteFailure* failure) {
    // No O_CREAT or O_TRUNC: the existing special file is opened as it is and written in place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return failWith(failure, errno, QString());
    }
    int error = 0;
    if (!writeAll(fd, bytes, &error)) {
        ::close(fd);
        return failWith(failure, error, QString());
    }
    // A close interrupted by a signal is not counted as a failure.
    if (::close(fd) != 0 && errno != EINTR) {
        return failWith(failure, errno, QString());
    }
    return true;
}
#endif

}  // namespace

bool isSpecialFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    // stat follows symbolic links, so a link to a FIFO counts as special; a path that cannot be
    // examined counts as not special.
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool writeFileSafely(const QString& path, QByteArrayView bytes, WriteFailure* failure) {
#ifdef Q_OS_UNIX
    if (isSpecialFile(path)) {
        return writeSpecial(path, bytes, failure);
    }
#endif
    if (QFileInfo(path).isDir()) {
        return failWith(failure, EISDIR, QString());
    }
    QSaveFile file(path);
    // errno is cleared before each step so a value left by an earlier call is not reported as this
    // step's cause.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        // When the parent folder is missing the code is set to ENOENT, so writeFailureText can say
        // the folder does not exist.
        const int code = QFileInfo(QFileInfo(path).absolutePath()).isDir() ? errno : ENOENT;
        return failWith(failure, code, code == errno ? file.errorString() : QString());
    }
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const int code = errno;
        const QString text = file.errorString();
        // cancelWriting drops the temporary file, so the existing file keeps its old contents.
        file.cancelWriting();
        return failWith(failure, code, text);
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        const int code = errno;
        file.cancelWriting();
        return failWith(failure, code, QString());
    }
#endif
    errno = 0;
    if (!file.commit()) {
        return failWith(failure, errno, file.errorString());
    }
    return true;
}

std::optional<QByteArray> readFileBounded(const QString& path, qint64 maxBytes, ReadFailure* why, FileKinds kinds) {
    auto fail = [why](ReadFailure f) -> std::optional<QByteArray> {
        if (why) {
            *why = f;
        }
        return std::nullopt;
    };
    if (why) {
        *why = ReadFailure::None;
    }
    QByteArray bytes;
    constexpr qint64 kChunk = 1024 * 1024;
#ifdef Q_OS_UNIX
    // Opened without blocking, so a FIFO without a writer is looked at, not
    // waited for; the kind is taken from what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fail(ReadFailure::Unreadable);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return fail(ReadFailure::Unreadable);
    }
    // A folder is refused for either kind; RegularOnly also refuses FIFOs, devices and sockets.
    if (S_ISDIR(st.st_mode) || (kinds == FileKinds::RegularOnly && !S_ISREG(st.st_mode))) {
        ::close(fd);
        return fail(ReadFailure::NotRegular);
    }
    // Blocking is restored after the check so later reads wait for data instead of failing with
    // EAGAIN on a slow FIFO or device.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    for (;;) {
        // Asking for at most one byte past the bound is enough to detect overflow: with maxBytes
        // 10 the first read asks for 11, a 10-byte file ends on the next zero-byte read, and 11 or
        // more bytes fail as TooLarge.
        const qint64 want = std::min<qint64>(kChunk, maxBytes + 1 - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + want);
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(want));
        if (n < 0) {
            if (errno == EINTR) {
                // The buffer was grown before the read, so it is shrunk back before retrying.
                bytes.resize(at);
                continue;
            }
            ::close(fd);
            return fail(ReadFailure::Unreadable);
        }
        bytes.resize(at + n);
        if (bytes.size() > maxBytes) {
            ::close(fd);
            return fail(ReadFailure::TooLarge);
        }
        // A zero-byte read means end of file.
        if (n == 0) {
            break;
        }
    }
    ::close(fd);
#else
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        return fail(ReadFailure::NotRegular);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(ReadFailure::Unreadable);
    }
    for (;;) {
        const QByteArray chunk = file.read(std::min<qint64>(kChunk, maxBytes + 1 - bytes.size()));
        if (file.error() != QFileDevice::NoError) {
            return fail(ReadFailure::Unreadable);
        }
        bytes += chunk;
        if (bytes.size() > maxBytes) {
            return fail(ReadFailure::TooLarge);
        }
        if (chunk.isEmpty()) {
            break;
        }
    }
#endif
    return bytes;
}

QString writeFailureText(const QString& shownPath, const WriteFailure& failure) {
    using messages::pick;
    QString why;
    // Several codes share one reason, such as ENOSPC and EDQUOT both reading as a full disk; any
    // code not listed, including 0, gives the sentence without a reason.
    switch (failure.code) {
    case ENOSPC:
    case EDQUOT:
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
    case EIO:
        why = pick(QStringLiteral("设备读写错误"), QStringLiteral("裝置讀寫錯誤"), QStringLiteral("the device reported an error"));
        break;
    default:
        break;
    }
    if (why.isEmpty()) {
        return pick(QStringLiteral("无法写入 %1"), QStringLiteral("無法寫入 %1"), QStringLiteral("%1 cannot be written."))
            .arg(shownPath);
    }
    return pick(QStringLiteral("无法写入 %1: %2"), QStringLiteral("無法寫入 %1: %2"),
                QStringLiteral("%1 cannot be written: %2."))
        .arg(shownPath, why);
}

QString readFailureText(const QString& path, ReadFailure why, qint64 maxBytes) {
    using messages::pick;
    const QString shown = QDir::toNativeSeparators(path);
    switch (why) {
    case ReadFailure::TooLarge: {
        // The bound is shown in the largest unit that divides it exactly: 2097152 gives "2 MiB",
        // 3072 gives "3 KiB", and 1536 stays "1536 bytes".
        const QString bound = maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0
                                  ? QStringLiteral("%1 MiB").arg(maxBytes / (1024 * 1024))
                              : maxBytes >= 1024 && maxBytes % 1024 == 0 ? QStringLiteral("%1 KiB").arg(maxBytes / 1024)
                                                                          : QStringLiteral("%1 bytes").arg(maxBytes);
        return pick(QStringLiteral("%1 太大:最多 %2"), QStringLiteral("%1 太大:最多 %2"),
                    QStringLiteral("%1 is too large: at most %2."))
            .arg(shown, bound);
    }
    case ReadFailure::NotRegular:
        return pick(QStringLiteral("%1 不是普通文件"), QStringLiteral("%1 不是一般檔案"),
                    QStringLiteral("%1 is not a regular file."))
            .arg(shown);
    // Unreadable and None share the generic cannot-be-read text.
    case ReadFailure::Unreadable:
    case ReadFailure::None:
        break;
    }
    return pick(QStringLiteral("无法读取 %1"), QStringLiteral("無法讀取 %1"), QStringLiteral("%1 cannot be read."))
        .arg(shown);
}

}  // namespace lumivex::files
