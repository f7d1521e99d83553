// Writing files so that their bytes reach the disk before anything is
// replaced, and reading files no further than their bound.

#include "store/FileIo.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

using namespace lumivex;
using namespace lumivex::files;

TEST(FileIo, AFullDiskLeavesTheOldFileAndIsReported) {
    // Needs a small tmpfs that can be filled; without one the test is skipped.
    test::FullDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (root only)";
    }
    const QString path = disk.filePath("out.bin");
    // Written while space remains, so a later failed write must leave these bytes.
    ASSERT_TRUE(writeFileSafely(path, "the old file"));
    disk.fill();
    // Small writes are buffered: only the flush finds the disk full.
    for (const qsizetype size : {qsizetype(10), qsizetype(4000), qsizetype(20000)}) {
        SCOPED_TRACE(size);
        WriteFailure failure;
        EXPECT_FALSE(writeFileSafely(path, QByteArray(size, 'n'), &failure));
        EXPECT_EQ(failure.code, ENOSPC);
        EXPECT_EQ(test::readFile(path), "the old file");
        EXPECT_FALSE(writeFileSafely(disk.filePath("new.bin"), QByteArray(size, 'n')));
        EXPECT_FALSE(QFile::exists(disk.filePath("new.bin")));
    }
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary file left
}

TEST(FileIo, SpecialFilesAreWrittenInPlace) {
    WriteFailure failure;
    // /dev/full reports ENOSPC yet still exists afterwards, and /dev/null accepts bytes, so device
    // files are not replaced.
    EXPECT_FALSE(writeFileSafely("/dev/full", "bytes", &failure));
    EXPECT_EQ(failure.code, ENOSPC);
    EXPECT_TRUE(QFileInfo("/dev/full").exists());
    EXPECT_TRUE(writeFileSafely("/dev/null", "bytes"));

    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // A regular file is overwritten and reads back the latest content.
    EXPECT_TRUE(writeFileSafely(path, "one"));
    EXPECT_TRUE(writeFileSafely(path, "two"));
    EXPECT_EQ(test::readFile(path), "two");
    // A directory as target fails with EISDIR, and a missing parent with ENOENT.
    EXPECT_FALSE(writeFileSafely(dir.path(), "x", &failure));
    EXPECT_EQ(failure.code, EISDIR);
    EXPECT_FALSE(writeFileSafely(dir.filePath("missing/a.txt"), "x", &failure));
    EXPECT_EQ(failure.code, ENOENT);
}

TEST(FileIo, ReadsStopAtTheirBound) {
    QTemporaryDir dir;
    const QString small = test::writeFile(dir, "small", QByteArray(100, 's'));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        qint64 bound;
        FileKinds kinds;
        ReadFailure expected;
    } cases[] = {
        {small, 100, FileKinds::Any, ReadFailure::None},
        {small, 99, FileKinds::Any, ReadFailure::TooLarge},
        {"/dev/zero", 3 * 1024 * 1024, FileKinds::Any, ReadFailure::TooLarge},
        {"/dev/zero", 10, FileKinds::RegularOnly, ReadFailure::NotRegular},
        // A FIFO without a writer is neither waited for nor read.
        {fifo, 10, FileKinds::RegularOnly, ReadFailure::NotRegular},
        {dir.path(), 10, FileKinds::Any, ReadFailure::NotRegular},
        {dir.filePath("missing"), 10, FileKinds::Any, ReadFailure::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.bound));
        // Starting from Unreadable shows that a successful read sets None itself.
        ReadFailure why = ReadFailure::Unreadable;
        const std::optional<QByteArray> bytes = readFileBounded(c.path, c.bound, &why, c.kinds);
        EXPECT_EQ(why, c.expected);
        EXPECT_EQ(bytes.has_value(), c.expected == ReadFailure::None);
    }
    // With the default kinds and no failure pointer, a file under its bound comes back whole.
    EXPECT_EQ(readFileBounded(small, 1000), QByteArray(100, 's'));
}
