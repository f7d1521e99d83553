// Image programs without windows: the format by extension, strict decoding,
// saving with list positions, reopening through a working file, and what the
// preview gets.

#include "tests/support/TestStore.h"

#include "media/ImageProgram.h"
#include "words/ContentTexts.h"
#include "words/MediaTexts.h"
#include "words/Messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Returns the image encoded in the given format as an in-memory byte array. A failed save is
// recorded as a test failure, and the bytes may then be empty.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The picture is not one flat colour: red rises with x, green with y, and blue stays at 128. For
// example, at w = 24 and x = 12, red is 12 * 255 / 24 = 127.
QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
        }
    }
    return image;
}

// Only a final ".bmp", in any letter case, picks the bitmap format. Everything else counts as
// JPEG, including ".png", a bare "bmp" with no dot, and "g.bmp.jpg".
TEST(ImageProgram, TheExtensionChoosesTheFormat) {
    const struct {
        const char* name;
        ContentKind format;
    } cases[] = {
        {"a.bmp", ContentKind::BmpPicture},   {"/x/B.BMP", ContentKind::BmpPicture},
        {"c.Bmp", ContentKind::BmpPicture},   {"d.jpg", ContentKind::JpegPicture},
        {"e.jpeg", ContentKind::JpegPicture}, {"f.png", ContentKind::JpegPicture},
        {"bmp", ContentKind::JpegPicture},    {"g.bmp.jpg", ContentKind::JpegPicture},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureFormatOfFile(QString::fromUtf8(c.name)), c.format) << c.name;
    }
    EXPECT_EQ(pictureFormatLabel(ContentKind::BmpPicture), QStringLiteral("BMP"));
    EXPECT_EQ(pictureFormatLabel(ContentKind::JpegPicture), QStringLiteral("JPG"));
    // Stored: 3 is JPEG, anything else a bitmap.
    EXPECT_EQ(pictureFormatOfFiletype(3), ContentKind::JpegPicture);
    for (int t : {0, 1, 2, 4}) {
        EXPECT_EQ(pictureFormatOfFiletype(t), ContentKind::BmpPicture) << t;
    }
}

// A file is accepted only when its bytes decode in the format its name selects. Bitmap data under
// .jpg and JPEG data under .bmp are both refused.
TEST(ImageProgram, PicturesAreReadStrictlyInTheFormatOfTheirName) {
    QTemporaryDir dir;
    const QImage image = pattern(24, 12);
    const QByteArray jpeg = encoded(image, "JPEG");
    const QByteArray bmp = encoded(image, "BMP");
    // Writes the bytes under the given name in the temporary folder and returns the full path. The
    // QFile closes when the lambda returns, so the data is on disk before it is read.
    auto file = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const struct {
        const char* what;
        QString path;
        std::optional<ContentKind> format;  // none: refused
    } cases[] = {
        {"a JPEG", file("p.jpg", jpeg), ContentKind::JpegPicture},
        {"a JPEG named .jpeg", file("p.jpeg", jpeg), ContentKind::JpegPicture},
        {"a bitmap, upper case", file("P.BMP", bmp), ContentKind::BmpPicture},
        {"a bitmap named .jpg", file("b.jpg", bmp), std::nullopt},
        {"a JPEG named .bmp", file("j.bmp", jpeg), std::nullopt},
        {"a PNG named .jpg", file("png.jpg", encoded(image, "PNG")), std::nullopt},
        {"text", file("t.jpg", "hello"), std::nullopt},
        {"empty", file("e.bmp", {}), std::nullopt},
        {"a bitmap cut in its header", file("cut.bmp", bmp.left(20)), std::nullopt},
        {"missing", dir.filePath("none.jpg"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaFailure failure;
        const std::optional<ImagePicture> p = readPictureFile(c.path, &failure);
        const QString error = mediaFailureText(failure);
        // This is an assertion rather than an expectation, so a case with the wrong outcome stops
        // before *c.format or p is dereferenced.
        ASSERT_EQ(p.has_value(), c.format.has_value()) << error.toStdString();
        if (p) {
            EXPECT_EQ(p->format, *c.format);
            EXPECT_EQ(p->image.size(), image.size());
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The stored bytes must be the file's bytes as they were read, not a re-encoding of
            // the decoded image.
            EXPECT_EQ(p->bytes, f.readAll());  // kept as loaded
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("图片无法加载\n") + QDir::toNativeSeparators(c.path)))
                << error.toStdString();
        }
    }
    // The message speaks the run's language.
    messages::setLanguage(messages::kEnglish);
    MediaFailure failure;
    EXPECT_FALSE(readPictureFile(dir.filePath("t.jpg"), &failure));
    const QString error = mediaFailureText(failure);
    messages::setLanguage(messages::kSimplified);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The picture cannot be loaded\n"))) << error.toStdString();
}

// Gives each test a store with one screen. picture() builds a 40 × 20 pattern whose bytes are
// encoded in the format it is labelled with.
class ImageProgramStore : public ::testing::Test {
protected:
    ImagePicture picture(ContentKind format) {
        ImagePicture p;
        p.format = format;
        p.image = pattern(40, 20);
        p.bytes = encoded(p.image, format == ContentKind::BmpPicture ? "BMP" : "JPEG");
        return p;
    }

    TestStore ts;
    qint64 screen = ts.addScreen(QStringLiteral("S"));
};

// Number 1 is the first free number here, so the JPEG program takes it. Its name is stored as
// "BMP" whatever its format, with type 3 and filetype 3. The fields map one to one: displayMode to
// dmode, exitMode to fmode, then speed, pageStop, lastStop and repeat.
TEST_F(ImageProgramStore, SavesTakeTheFirstFreeNumberAndKeepPositionsAndBytes) {
    ts.addProgram(screen, "t", 0, 1);
    ts.addProgram(screen, "r", 2, 3, 2, 1);
    ImageProgramFields f;
    f.displayMode = 19;
    f.exitMode = 11;
    f.speed = 15;
    f.pageStop = 0;
    f.lastStop = 254;
    f.repeat = 7;
    const ImagePicture jpeg = picture(ContentKind::JpegPicture);
    const SaveOutcome first = saveNewImageProgram(ts.store(), screen, f, jpeg);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.number, 1);
    const std::optional<ItemRow> row = items::byId(ts.store(), first.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("BMP"));
    EXPECT_EQ(row->card, screen);
    EXPECT_EQ(row->item, 1);
    EXPECT_EQ(row->frame, 1);
    EXPECT_EQ(row->type, 3);
    EXPECT_EQ(row->filetype, 3);
    EXPECT_EQ(row->dmode, 19);
    EXPECT_EQ(row->fmode, 11);
    EXPECT_EQ(row->speed, 15);
    EXPECT_EQ(row->pagestop, 0);
    EXPECT_EQ(row->laststop, 254);
    EXPECT_EQ(row->repeat, 7);
    EXPECT_EQ(row->content, jpeg.bytes);

    // An update keeps the row and its number and may change the format.
    const ImagePicture bmp = picture(ContentKind::BmpPicture);
    // Saving with default ImageProgramFields stores dmode 1, fmode 1, speed 0 and repeat 5, which
    // the checks below read back. The BMP picture switches the filetype to 2.
    updateImageProgram(ts.store(), first.id, screen, 1, QStringLiteral("门口"), ImageProgramFields(), bmp);
    // Two programs added by the test plus the one saved make three rows, so the update added no
    // row.
    EXPECT_EQ(items::forScreen(ts.store(), screen).size(), 3);
    const std::optional<ItemRow> updated = items::byId(ts.store(), first.id);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->item, 1);
    EXPECT_EQ(updated->name, QStringLiteral("门口"));
    EXPECT_EQ(updated->filetype, 2);
    EXPECT_EQ(updated->content, bmp.bytes);
    EXPECT_EQ(updated->dmode, 1);
    EXPECT_EQ(updated->fmode, 1);
    EXPECT_EQ(updated->speed, 0);
    EXPECT_EQ(updated->repeat, 5);

    // The next one goes after the rich-text program.
    EXPECT_EQ(saveNewImageProgram(ts.store(), screen, f, jpeg).number, 5);
}

// With the program added here the screen has no free number. The save returns a failure with the
// "programs full" message, and the row count stays at 1.
TEST_F(ImageProgramStore, AFullScreenStoresNothing) {
    ts.addProgram(screen, "all", 0, 200, 2, 1);
    const SaveOutcome out = saveNewImageProgram(ts.store(), screen, {}, picture(ContentKind::JpegPicture));
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(contentMessageText(out.message), messages::programsFull());
    EXPECT_EQ(items::forScreen(ts.store(), screen).size(), 1);
}

// Each stored value outside its list falls back to the default. dmode 48 becomes 1, fmode -1
// becomes 1, speed 16 becomes 0, and pagestop 255 becomes 1. laststop 3 and repeat 0 are in range
// and are kept.
TEST_F(ImageProgramStore, StoredFieldsOutsideTheListsKeepTheDefaults) {
    ItemRow row;
    row.dmode = 48;  // a code character, not a position
    row.fmode = -1;
    row.speed = 16;
    row.pagestop = 255;
    row.laststop = 3;
    row.repeat = 0;
    const ImageProgramFields f = imageProgramFieldsOf(row);
    EXPECT_EQ(f.displayMode, 1);
    EXPECT_EQ(f.exitMode, 1);
    EXPECT_EQ(f.speed, 0);
    EXPECT_EQ(f.pageStop, 1);
    EXPECT_EQ(f.lastStop, 3);
    EXPECT_EQ(f.repeat, 0);
}

TEST_F(ImageProgramStore, AStoredPictureReopensInItsFormatThroughAFileThatIsRemoved) {
    // The temp folder does not exist yet; loadStoredPicture must create it for the working file.
    const QString temp = ts.folder() + QStringLiteral("/temp");  // made when missing
    for (ContentKind format : {ContentKind::JpegPicture, ContentKind::BmpPicture}) {
        const ImagePicture p = picture(format);
        // The name is the screen number 12, then the date and time as yyyy_MM_dd_HH_mm_ss, then
        // 199 and 4, then the format's upper-case extension. That gives "12" +
        // "2024_03_09_08_05_01" + "199" + "4" + ".JPG".
        const QString name = storedPictureFileName(12, QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1)), 199, 4, format);
        EXPECT_EQ(name, format == ContentKind::JpegPicture ? QStringLiteral("122024_03_09_08_05_011994.JPG")
                                                           : QStringLiteral("122024_03_09_08_05_011994.BMP"));
        MediaFailure failure;
        // The blob is written to temp under that name, read back in its stored format, and then
        // removed. That removal is why the folder must be empty after each pass.
        const std::optional<ImagePicture> back = loadStoredPicture(p.bytes, storedFiletype(format), temp, name, &failure);
        ASSERT_TRUE(back) << mediaFailureText(failure).toStdString();
        EXPECT_EQ(back->format, format);
        EXPECT_EQ(back->bytes, p.bytes);
        EXPECT_EQ(back->image.size(), p.image.size());
        EXPECT_TRUE(QDir(temp).isEmpty());
    }
    // A blob that is not a picture of its stored format reopens nothing and
    // leaves no file behind.
    MediaFailure failure;
    const QByteArray bmp = picture(ContentKind::BmpPicture).bytes;
    // Bitmap bytes stored with filetype 3 (JPEG) are refused. An empty blob with filetype 2 is
    // refused as well, and neither leaves a file in temp.
    EXPECT_FALSE(loadStoredPicture(bmp, 3, temp, QStringLiteral("x.JPG"), &failure));
    const QString error = mediaFailureText(failure);
    EXPECT_TRUE(error.startsWith(QStringLiteral("图片无法加载\n"))) << error.toStdString();
    EXPECT_FALSE(loadStoredPicture({}, 2, temp, QStringLiteral("y.BMP"), &failure));
    EXPECT_TRUE(QDir(temp).isEmpty());
}

// The speed is taken as (position + 1) × 10, so position 3 gives 40; the editor test checks that 2
// gives 30. The page stop passes through as the stay count. The single page is the given path at
// the image's own 300 × 90 size.
TEST(ImageProgram, ThePreviewShowsThePictureAtItsOwnSizeWithTheModeOfTheSameName) {
    ImageProgramFields f;
    f.speed = 3;  // "4"
    f.pageStop = 6;
    const QImage image = pattern(300, 90);
    const struct {
        int position;
        QChar code;
    } cases[] = {
        {0, u'0'},   // 随机
        {1, u'1'},   // 立即显示
        {2, u'2'},   // 左移
        {3, u'1'},   // 右移: no effect of that name
        {4, u'3'},   // 上移
        {5, u'4'},   // 下移
        {15, u'e'},  // 上下合
        {16, u'f'},  // 连续左移
        {18, u'i'},  // 闪烁
        {19, u'1'},  // 带边框
        {20, u'1'},  // outside the list
    };
    // Positions whose name has no effect of the same name, and any position beyond the list, fall
    // back to mode code '1'.
    for (const auto& c : cases) {
        f.displayMode = c.position;
        const PreviewPageList list = imagePreviewPages(QStringLiteral("/p.JPG"), image, f);
        EXPECT_EQ(list.modeCode, c.code) << c.position;
        EXPECT_EQ(list.pages, QStringList{QStringLiteral("/p.JPG")});
        EXPECT_EQ(list.width, 300);
        EXPECT_EQ(list.height, 90);
        EXPECT_EQ(list.speed, 40);
        EXPECT_EQ(list.stayCount, 6);
    }
}

}  // namespace
}  // namespace lumivex::test
