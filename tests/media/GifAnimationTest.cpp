// Splitting a GIF into frames: composition by disposal, damaged files, and
// the JPEG frame files with their names.

#include "tests/media/GifTestFile.h"
#include "tests/support/Files.h"

#include "media/GifAnimation.h"
#include "words/MediaTexts.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Twelve whole frames, frame k in colour 1 + k % 4.
QByteArray twelveFrames(QSize canvas) {
    QList<GifTestFrame> frames;
    for (int k = 0; k < 12; ++k) {
        frames << solidGifFrame(canvas, 1 + k % 4);
    }
    return gifTestFile(canvas, kGifTestPalette, frames);
}

// Frame 0 fills the 20 × 10 canvas with red and is kept. Frame 1 shows green at (3,3) over red.
// Its disposal 2 clears that patch to background index 0, so frames 2 and 3 read black at (3,3).
// Blue at (11,3) uses disposal 3, so frame 3 reads red there again. In the yellow 2 × 2 patch,
// (1,1) carries index 7, which is transparent, so the red below shows through it.
TEST(GifAnimation, FramesAreComposedAsTheirDisposalAsks) {
    QTemporaryDir dir;
    const QSize canvas(20, 10);
    // Red canvas; a green patch that is cleared to the background after it;
    // a blue patch that is undone after it; a yellow patch through a
    // transparent corner that stays.
    GifTestFrame green{QRect(2, 2, 4, 4), QByteArray(16, 2), 2};
    GifTestFrame blue{QRect(10, 2, 4, 4), QByteArray(16, 3), 3};
    // The four indices fill the 2 × 2 rect row by row. Only the last one, at (1,1), is the
    // transparent index 7, which is also what the fourth field names.
    GifTestFrame yellow{QRect(0, 0, 2, 2), QByteArray("\x04\x04\x04\x07", 4), 1, 7};
    const QString path = writeFile(
        dir, "t.gif", gifTestFile(canvas, kGifTestPalette, {solidGifFrame(canvas, 1), green, blue, yellow}));

    MediaFailure failure;
    // The failure is filled only when reading fails, and its text is printed if the assertion
    // stops the test.
    const std::optional<GifAnimation> a = readGifAnimation(path, &failure);
    ASSERT_TRUE(a) << mediaFailureText(failure).toStdString();
    ASSERT_EQ(a->frameCount(), 4);
    EXPECT_EQ(a->size, canvas);
    // Each case names a frame, a canvas point and the colour that frame must show there once
    // earlier frames have been disposed of.
    const struct {
        int frame;
        QPoint at;
        QRgb expected;
    } cases[] = {
        {0, {3, 3}, qRgb(255, 0, 0)},   {1, {3, 3}, qRgb(0, 255, 0)},   {1, {11, 3}, qRgb(255, 0, 0)},
        {2, {3, 3}, qRgb(0, 0, 0)},     {2, {11, 3}, qRgb(0, 0, 255)},  {3, {11, 3}, qRgb(255, 0, 0)},
        {3, {3, 3}, qRgb(0, 0, 0)},     {3, {0, 0}, qRgb(255, 255, 0)}, {3, {1, 1}, qRgb(255, 0, 0)},
        {3, {19, 9}, qRgb(255, 0, 0)},
    };
    for (const auto& c : cases) {
        const QImage& f = a->frames[c.frame];
        // Every composed frame has the full canvas size, even when the GIF frame behind it covers
        // only a small rect.
        ASSERT_EQ(f.size(), canvas);
        // The alpha byte is masked off on both sides, so only red, green and blue are compared.
        EXPECT_EQ(f.pixel(c.at) & 0xFFFFFF, c.expected & 0xFFFFFF)
            << "frame " << c.frame << " at " << c.at.x() << "," << c.at.y();
    }
}

// Twelve solid frames cycle red, green, blue, yellow. For example, frame 5 is 1 + 5 % 4 = 2,
// green.
TEST(GifAnimation, TwelveFramesGiveTwelveJpegFilesUnderTheirNames) {
    QTemporaryDir dir;
    const QSize canvas(32, 16);
    const QString path = writeFile(dir, "twelve.gif", twelveFrames(canvas));
    const std::optional<GifAnimation> a = readGifAnimation(path, nullptr);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frameCount(), 12);

    // The folder is made when it is missing.
    const QString temp = dir.filePath("data/temp");
    MediaFailure failure;
    // The return value is the number of files written, and the folder "data/temp" does not exist
    // until this call makes it. With -1 as the first number, the names are "-1" followed by the
    // frame index, so frame 10 becomes "-110.jpg".
    EXPECT_EQ(writeGifFrames(*a, temp, -1, &failure), 12) << mediaFailureText(failure).toStdString();
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        expected << QStringLiteral("-1%1.jpg").arg(i);
    }
    // Both lists are sorted because the directory listing order is not the order the frames were
    // written in.
    QStringList written = QDir(temp).entryList(QDir::Files);
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    // Each file is a JPEG picture of its frame.
    for (int i : {0, 5, 11}) {
        QImageReader reader(gifFrameFile(temp, -1, i));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage jpeg = reader.read();
        ASSERT_EQ(jpeg.size(), canvas);
        const QColor got = jpeg.pixelColor(16, 8);
        const QColor want = kGifTestPalette[1 + i % 4];
        // JPEG is lossy, so each channel at the centre pixel may drift up to 8 from the palette
        // colour.
        EXPECT_NEAR(got.red(), want.red(), 8) << i;
        EXPECT_NEAR(got.green(), want.green(), 8) << i;
        EXPECT_NEAR(got.blue(), want.blue(), 8) << i;
    }
    // The file name is the two numbers written side by side and then ".jpg", so 57 and 10 give
    // "5710.jpg".
    EXPECT_EQ(gifFrameFile(temp, 57, 10), QDir(temp).filePath("5710.jpg"));
    // This is the text of the twelfth entry in the editor's frame list; the editor test shows its
    // first entry reads " 第 1 帧 ".
    EXPECT_EQ(gifFrameEntry(12), QStringLiteral(" 第 12 帧 "));
}

// A GIF with a single image reads as one frame.
TEST(GifAnimation, AStillGifIsOneFrameAndAMissingTrailerIsNoDamage) {
    QTemporaryDir dir;
    const QString still = writeFile(dir, "still.gif", gifTestFile({8, 8}, kGifTestPalette, {solidGifFrame({8, 8}, 2)}));
    const std::optional<GifAnimation> a = readGifAnimation(still, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frameCount(), 1);
    const QByteArray twelve = twelveFrames({32, 16});
    // chopped(1) drops only the final 0x3B trailer byte, and all twelve frames must still be read.
    const std::optional<GifAnimation> b = readGifAnimation(writeFile(dir, "open.gif", twelve.chopped(1)), nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->frameCount(), 12);
}

// Every case must fail, and its message must start with the title line and then the path in native
// separators.
TEST(GifAnimation, DamagedFilesGiveAMessageAndNoFrames) {
    QTemporaryDir dir;
    const QByteArray good = twelveFrames({32, 16});
    // This is a real PNG that is saved under a .gif name, so the name alone must not let it pass.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    const QString pngPath = dir.filePath("picture.gif");
    ASSERT_TRUE(png.save(pngPath, "PNG"));
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"missing", dir.filePath("none.gif")},
        {"empty", writeFile(dir, "empty.gif", {})},
        {"text", writeFile(dir, "text.gif", "not a picture at all")},
        {"a PNG named .gif", pngPath},
        {"only the header", writeFile(dir, "head.gif", good.left(800))},
        {"cut in the middle", writeFile(dir, "cut.gif", good.left(good.size() / 2))},
        {"cut before the end", writeFile(dir, "end.gif", good.left(good.size() - 40))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaFailure failure;
        EXPECT_FALSE(readGifAnimation(c.path, &failure));
        const QString error = mediaFailureText(failure);
        EXPECT_TRUE(error.startsWith(QStringLiteral("GIF动画无法加载\n") + QDir::toNativeSeparators(c.path)))
            << error.toStdString();
    }
}

// A few KB that decode to gigabytes (a 4000 × 4000 canvas, 200 frames of
// one pixel each) are refused before any frame is decoded, as is a frame
// that grows the canvas, and a device without end.
TEST(GifAnimation, FilesWhoseFramesNeedTooMuchMemoryAreRefused) {
    // The first file is a large canvas with many one-pixel frames, and the second is a small
    // canvas with a frame placed far outside it.
    QTemporaryDir dir;
    QList<GifTestFrame> dots;
    for (int k = 0; k < 200; ++k) {
        // Frame k is a single pixel on the diagonal at (k,k), coloured 1 + k % 4.
        dots << GifTestFrame{QRect(k, k, 1, 1), QByteArray(1, char(1 + k % 4))};
    }
    const QByteArray bomb = gifTestFile({4000, 4000}, kGifTestPalette, dots);
    // The whole file stays under 16 KiB, so refusal must come from the canvas size and frame
    // count, not the file size.
    ASSERT_LT(bomb.size(), 16 * 1024);
    // A one-pixel frame at (30000, 30000) on a 16 × 16 canvas makes the picture 30001 × 30001,
    // which is the size the message reports.
    const QByteArray far =
        gifTestFile({16, 16}, kGifTestPalette, {GifTestFrame{QRect(30000, 30000, 1, 1), QByteArray(1, char(1))}});
    const struct {
        const char* what;
        QString path;
        const char* why;
    } cases[] = {
        {"4000 x 4000, 200 frames", writeFile(dir, "bomb.gif", bomb), "200 帧 4000 × 4000 的画面需要超过 256 MB 内存"},
        {"a frame far outside the screen", writeFile(dir, "far.gif", far), "1 帧 30001 × 30001 的画面需要超过 256 MB 内存"},
        {"no end", QStringLiteral("/dev/zero"), "太大:最多 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaFailure failure;
        EXPECT_FALSE(readGifAnimation(c.path, &failure));
        const QString error = mediaFailureText(failure);
        // Each message must contain the frame count and picture size, or the byte limit, that
        // caused the refusal.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
    }
    // Within the bound: read as before.
    EXPECT_TRUE(readGifAnimation(writeFile(dir, "ok.gif", twelveFrames({32, 16})), nullptr));
}

}  // namespace
}  // namespace lumivex::test
