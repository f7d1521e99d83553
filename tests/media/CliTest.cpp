// lumivex-cli preview: the frames and timeline of one play.

#include "media/Transitions.h"
#include "tests/support/Cli.h"
#include "tests/support/Files.h"
#include "tests/support/TestStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Adds a three-line text program on a 64 × 16 screen through the command line and finds the files
// preview writes.
class PreviewCli : public ::testing::Test {
protected:
    qint64 addText(const QStringList& extra) {
        const CliResult r = runCli(ts.folder(), QStringList{QStringLiteral("add-text"), QString::number(screen),
                                                            QStringLiteral("甲\n乙\n丙")} + extra);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // add-text prints the new program's id.
        return r.out.toLongLong();
    }
    QString frame(int page, int k) const {
        // Frame files are named by page and frame, the frame padded to four digits: page 1, frame
        // 5 is page-1-frame-0005.png.
        return out.filePath(QStringLiteral("page-%1-frame-%2.png").arg(page).arg(k, 4, 10, QLatin1Char('0')));
    }
    QStringList timeline() const {
        // One line per written frame; empty lines are skipped.
        QFile f(out.filePath(QStringLiteral("timeline.txt")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TestStore ts;
    qint64 screen = ts.addScreen(QStringLiteral("s"), 64, 16);
    QTemporaryDir out;
};

TEST_F(PreviewCli, WritesEveryFrameOfEachPagesEntryWithItsTime) {
    // Reveal from top at speed 1 (100 ms), page stop 2 (400 ms between pages).
    const qint64 id = addText({QStringLiteral("--entry"), QStringLiteral("6"), QStringLiteral("--speed"),
                               QStringLiteral("1"), QStringLiteral("--page-stop"), QStringLiteral("2")});
    const CliResult r =
        runCli(ts.folder(), {QStringLiteral("preview"), QString::number(id), QStringLiteral("-o"), out.path(),
                             QStringLiteral("--fps"), QStringLiteral("50")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList pages = r.out.split(QLatin1Char('\n'));
    // The three lines must spread over at least two pages.
    ASSERT_GE(pages.size(), 2);

    // 100 ms at 50 frames a second: frames 0..5, 20 ms apart.
    const QStringList lines = timeline();
    ASSERT_EQ(lines.size(), pages.size() * 6);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Each page takes 100 ms of entry plus 400 ms of stop, so page p starts at p × 500: page 2
        // at 500.
        const qint64 start = p * 500;
        EXPECT_EQ(pages[p], QStringLiteral("%1\t22\t6\t%2").arg(p + 1).arg(start));
        // Frame k is at start + 20 k; k runs 0 to 5, and no frame 6 is written since 5 × 20 ms
        // already ends the 100 ms entry.
        for (int k = 0; k <= 5; ++k) {
            EXPECT_EQ(lines[p * 6 + k], QStringLiteral("%1\t22\t%2").arg(p + 1).arg(start + 20 * k));
            EXPECT_TRUE(QFile::exists(frame(int(p + 1), k)));
        }
        EXPECT_FALSE(QFile::exists(frame(int(p + 1), 6)));
    }

    QImage black(64, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    const auto load = [](const QString& f) { return QImage(f).convertToFormat(QImage::Format_RGB32); };
    // The reveal starts from black, ends on the full page at frame 5, and frame 2 lies between.
    EXPECT_EQ(load(frame(1, 0)), black);
    const QImage page1 = load(frame(1, 5));
    EXPECT_NE(page1, black);
    EXPECT_NE(load(frame(1, 2)), page1);
    // The next page enters over exactly the picture the last one ended on.
    EXPECT_EQ(load(frame(2, 0)), page1);
    EXPECT_NE(load(frame(2, 5)), page1);
}

TEST_F(PreviewCli, ImmediateModeIsOnePictureAPageAndARunLeavesNoOldFrames) {
    // Entry mode 1 shows each page at once.
    const qint64 id = addText({QStringLiteral("--entry"), QStringLiteral("1")});
    // A stale frame left from an earlier run must be removed by this one.
    QFile stale(frame(9, 99));
    stale.open(QIODevice::WriteOnly);
    stale.close();
    const CliResult r = runCli(ts.folder(), {QStringLiteral("preview"), QString::number(id), QStringLiteral("-o"),
                                             out.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = timeline();
    ASSERT_GE(lines.size(), 2);
    // Default page stop 1: 200 ms between pages.
    EXPECT_EQ(lines[0], QStringLiteral("1\t%1\t0").arg(transition::Immediately));
    // One picture per page: page 2 at 200 ms, no second frame for page 1, and as many PNG files as
    // timeline lines.
    EXPECT_EQ(lines[1], QStringLiteral("2\t%1\t200").arg(transition::Immediately));
    EXPECT_FALSE(QFile::exists(frame(9, 99)));
    EXPECT_FALSE(QFile::exists(frame(1, 1)));
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), lines.size());
}

TEST_F(PreviewCli, RefusesWhatItCannotPreview) {
    // A preview without -o exits 2.
    EXPECT_EQ(runCli(ts.folder(), {QStringLiteral("preview"), QStringLiteral("5")}).code, 2);
    // An empty output path names nothing, for every command that writes.
    for (const char* command : {"preview", "render", "compile", "udisk"}) {
        const CliResult empty = runCli(ts.folder(), {QString::fromLatin1(command), QStringLiteral("1"),
                                                     QStringLiteral("-o"), QString()});
        EXPECT_EQ(empty.code, 2) << command;
        EXPECT_TRUE(empty.err.contains(QStringLiteral("-o needs a path"))) << empty.err.toStdString();
    }
    // A non-number id and --fps 0 exit 2; a missing program exits 1 with its error text, and so
    // does an image program, which preview does not take.
    EXPECT_EQ(runCli(ts.folder(), {QStringLiteral("preview"), QStringLiteral("x"), QStringLiteral("-o"), out.path()})
                  .code,
              2);
    EXPECT_EQ(runCli(ts.folder(), {QStringLiteral("preview"), QStringLiteral("1"), QStringLiteral("-o"), out.path(),
                                   QStringLiteral("--fps"), QStringLiteral("0")})
                  .code,
              2);
    const CliResult missing =
        runCli(ts.folder(), {QStringLiteral("preview"), QStringLiteral("999"), QStringLiteral("-o"), out.path()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("没有此消息")));
    const qint64 image = ts.addProgram(screen, QStringLiteral("img"), 5, 1, 3, 3);
    EXPECT_EQ(runCli(ts.folder(), {QStringLiteral("preview"), QString::number(image), QStringLiteral("-o"),
                                   out.path()}).code,
              1);
}

// add-image stores the file's bytes unchanged with the mode and speed given; speed 16 is stored as
// 15, and 17 is refused with code 2. A bitmap under a .jpg name fails to load and exits 1.
TEST(ImageCli, AddImageStoresThePictureAndRefusesADamagedOne) {
    TestStore ts;
    const qint64 screen = ts.addScreen(QStringLiteral("s"));
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile(bmp).copy(broken);  // a bitmap is no JPEG picture
    ts.close();

    const CliResult added =
        runCli(ts.folder(), {QStringLiteral("add-image"), QString::number(screen), bmp, QStringLiteral("--mode"),
                             QStringLiteral("19"), QStringLiteral("--speed"), QStringLiteral("16")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const CliResult refused = runCli(ts.folder(), {QStringLiteral("add-image"), QString::number(screen), broken});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("图片无法加载"))) << refused.err.toStdString();
    EXPECT_EQ(runCli(ts.folder(), {QStringLiteral("add-image"), QString::number(screen), bmp, QStringLiteral("--speed"),
                                   QStringLiteral("17")})
                  .code,
              2);

    ts.reopen();
    const QList<ItemRow> rows = items::forScreen(ts.store(), screen);
    ASSERT_EQ(rows.size(), 1);
    // add-image prints the new item's id.
    EXPECT_EQ(rows[0].id, added.out.toLongLong());
    EXPECT_EQ(rows[0].type, 3);
    EXPECT_EQ(rows[0].filetype, 2);
    EXPECT_EQ(rows[0].dmode, 19);
    EXPECT_EQ(rows[0].speed, 15);
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(rows[0].content, f.readAll());
}

// Pictures past their bounds and damaged pictures are refused, not stored;
// a device without end is refused once past the bound.
TEST(ImageCli, AddImageRefusesPicturesPastTheirBoundsAndDamagedOnes) {
    TestStore ts;
    const qint64 screen = ts.addScreen(QStringLiteral("s"));
    QTemporaryDir dir;
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&b, "JPEG"));
    }
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&b, "BMP"));
    }
    // A bitmap whose header claims 1 × 1,000,000 pixels with 64 data bytes.
    QByteArray tall = bmp.left(54) + QByteArray(64, '\x7f');
    const quint32 height = 1000000;
    tall[18] = 1;
    tall[19] = tall[20] = tall[21] = 0;
    for (int k = 0; k < 4; ++k) tall[22 + k] = char((height >> (8 * k)) & 0xFF);
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
        ASSERT_TRUE(f.resize(300LL * 1024 * 1024));  // sparse: 300 MB claimed as a JPEG picture
    }
    // A well-formed bitmap refused only for being 5000 pixels wide.
    QImage huge(5000, 8, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    const QString wide = dir.filePath(QStringLiteral("wide.bmp"));
    ASSERT_TRUE(huge.save(wide, "BMP"));
    ts.close();
    // Each file must exit 1 with its reason: JPEG and BMP cut short and the tall bitmap as
    // damaged, the sparse file and /dev/zero for passing 4080 KiB, the wide one for its 5000 × 8
    // size.
    const struct {
        QString file;
        const char* why;
    } cases[] = {
        {writeFile(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() - 40)), "JPG图片已损坏"},
        {writeFile(dir, QStringLiteral("cut.bmp"), bmp.left(bmp.size() - 100)), "BMP图片已损坏"},
        {writeFile(dir, QStringLiteral("tall.bmp"), tall), "BMP图片已损坏"},
        {big, "太大:最多 4080 KiB"},
        {QStringLiteral("/dev/zero"), "太大:最多 4080 KiB"},
        {wide, "图片太大:5000 × 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliResult r = runCli(ts.folder(), {QStringLiteral("add-image"), QString::number(screen), c.file});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.why))) << r.err.toStdString();
    }
    ts.reopen();
    // No refused picture was stored.
    EXPECT_TRUE(items::forScreen(ts.store(), screen).isEmpty());
    ts.close();
    // The uncut JPEG is still accepted, so each refusal came from its file, not from the JPEG
    // itself.
    const CliResult whole =
        runCli(ts.folder(), {QStringLiteral("add-image"), QString::number(screen),
                             writeFile(dir, QStringLiteral("whole.jpg"), jpeg)});
    EXPECT_EQ(whole.code, 0) << whole.err.toStdString();
}

}  // namespace
}  // namespace lumivex::test
