// The image and GIF editors in the running application: opened from the
// toolbar and the tree, saving, reopening, preview, damaged files, frame
// lists and files, each window's own animation, the close prompt.

#include "tests/app/AppFixture.h"
#include "tests/media/GifTestFile.h"
#include "tests/support/Files.h"

#include "media/ui/GifEditor.h"
#include "media/ui/ImageEditor.h"
#include "media/ui/PictureBox.h"
#include "media/ui/PreviewWindow.h"
#include "words/Messages.h"
#include "content/ProgramKinds.h"
#include "store/Tables.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace lumivex::test {
namespace {

// Finds a descendant by object name. It returns null when there is none or the type does not
// match.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Each editor sits inside an MDI sub-window, which owns its title and close. The result is null if
// the parent is something else.
QMdiSubWindow* frameOf(QWidget* e) { return qobject_cast<QMdiSubWindow*>(e->parentWidget()); }

class MediaEditorsTest : public ::testing::Test {
protected:
    MainWindow& start() { return fx.start(); }

    // The hidden toolbar command of the kind, shown and clicked with the
    // screen selected.
    template <typename Editor>
    Editor* newEditor(const char* action) {
        // The screen node is selected first, so the command creates its editor for this screen.
        MainWindow& f = fx.app->window();
        f.tree()->setCurrentIndex(screenNode(f, screen));
        QAction* a = f.findChild<QAction*>(QString::fromLatin1(action));
        // The command is hidden by default, which the first test checks, so it is made visible
        // before its toolbar button is looked up and clicked.
        a->setVisible(true);
        auto* bar = f.findChild<QToolBar*>(QStringLiteral("RzToolbar1"));
        auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
        EXPECT_NE(button, nullptr);
        if (button) {
            button->click();
        }
        // The click opens the editor as the active sub-window. The result is null if no editor of
        // that type opened.
        return activeEditor<Editor>();
    }
    template <typename Editor>
    Editor* activeEditor() {
        // Returns null both when no sub-window is active and when the active one holds a different
        // editor type.
        QMdiSubWindow* sub = fx.app->window().editorArea()->activeSubWindow();
        return sub ? qobject_cast<Editor*>(sub->widget()) : nullptr;
    }
    // Files are written to the test's own temporary folder, not the application's temp folder.
    QString writeFile(const QString& name, const QByteArray& bytes) { return test::writeFile(files, name, bytes); }
    // Writes a solid-coloured image of the given size, encoded in the named format, and returns
    // its path.
    QString pictureFile(const QString& name, QSize size, const char* format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 10));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return writeFile(name, bytes);
    }
    // `count` whole frames of one colour each, beginning with `first`.
    QString gifFile(const QString& name, int count, int first) {
        QList<GifTestFrame> frames;
        for (int k = 0; k < count; ++k) {
            frames << solidGifFrame({40, 20}, 1 + (first - 1 + k) % 4);
        }
        return writeFile(name, gifTestFile({40, 20}, kGifTestPalette, frames));
    }
    // This is the folder the editors use for working files and GIF frame files. The tests require
    // that nothing stays there after a picture is reopened.
    QString tempFolder() const { return AppSettings(fx.ts.folder()).tempFolder(); }
    QStringList tempFiles() const {
        QStringList names = QDir(tempFolder()).entryList(QDir::Files);
        names.sort();
        return names;
    }
    // Counts the rows of a screen in the running application's store.
    int rowsOf(qint64 s) { return int(items::forScreen(fx.app->store(), s).size()); }

    AppFixture fx;
    QTemporaryDir files;
    qint64 screen = fx.ts.addScreen(QStringLiteral("S"), 128, 32);
};

TEST_F(MediaEditorsTest, ImageProgramsSaveOnceThenUpdateAndReopenInTheirFormat) {
    fx.ts.addProgram(screen, "t", 0, 1);
    MainWindow& f = start();
    // The commands stay hidden until shown.
    for (const char* hidden : {"BtnInsertImage", "BtnGif1"}) {
        EXPECT_FALSE(f.findChild<QAction*>(QString::fromLatin1(hidden))->isVisible()) << hidden;
    }
    // The JPEG case is saved first and takes number 1 after "t". The bitmap case then takes 2,
    // because the first row keeps 1.
    const struct {
        const char* file;
        const char* format;
        const char* label;
        int filetype;
        int number;
    } cases[] = {
        {"photo.jpg", "JPEG", "JPG", 3, 1},
        {"PLAN.BMP", "BMP", "BMP", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = pictureFile(QString::fromLatin1(c.file), {60, 30}, c.format);
        ImageEditor* e = newEditor<ImageEditor>("BtnInsertImage");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->objectName(), QStringLiteral("Teimagef"));
        // The title ends in "BMP" for both formats, because that is the program's stored name.
        EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S->BMP"));
        EXPECT_EQ(child<QLabel>(e, "ncard")->text(), QStringLiteral("S"));
        // Before any picture is loaded, the label shows JPG.
        EXPECT_EQ(child<QLabel>(e, "formatLabel")->text(), QStringLiteral("JPG"));  // before any picture
        // chooseFile sets the answer the file dialog will return, so clicking "load" reads that
        // path.
        fx.chooseFile(path);
        child<QPushButton>(e, "loadButton")->click();
        EXPECT_EQ(child<QLabel>(e, "formatLabel")->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(child<PictureBox>(e, "picture")->image().size(), QSize(60, 30));
        // Combo box indices and the spin value are stored directly, so the row must read dmode 16,
        // speed 15 and repeat 9.
        child<QComboBox>(e, "displayMode")->setCurrentIndex(16);
        child<QComboBox>(e, "speed")->setCurrentIndex(15);
        child<QSpinBox>(e, "repeat")->setValue(9);

        child<QPushButton>(e, "saveButton")->click();
        const qint64 id = e->itemId();
        ASSERT_GE(id, 0);
        std::optional<ItemRow> row = items::byId(fx.app->store(), id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->type, 3);
        EXPECT_EQ(row->filetype, c.filetype);
        EXPECT_EQ(row->item, c.number);
        EXPECT_EQ(row->dmode, 16);
        EXPECT_EQ(row->speed, 15);
        EXPECT_EQ(row->repeat, 9);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The stored content is the chosen file's exact bytes.
        EXPECT_EQ(row->content, original.readAll());
        EXPECT_EQ(e->programId(), id);
        EXPECT_EQ(child<QLabel>(e, "itno")->text(), QString::number(c.number));
        // After the first save the editor area maps the new id to this window, and the tree shows
        // a node for it.
        EXPECT_EQ(f.editorArea()->editorOf(id), frameOf(e));
        ASSERT_TRUE(programNode(f, id).isValid());
        EXPECT_EQ(label(programNode(f, id)), f.treeModel()->programLabel(QStringLiteral("BMP"), c.number, 1));

        // The second save updates the row; a name the tree gave it stays.
        const int rows = rowsOf(screen);
        items::rename(fx.app->store(), id, QStringLiteral("海报"));
        child<QComboBox>(e, "exitMode")->setCurrentIndex(11);
        ASSERT_TRUE(e->save());
        EXPECT_EQ(rowsOf(screen), rows);
        EXPECT_EQ(items::byId(fx.app->store(), id)->fmode, 11);
        EXPECT_EQ(items::byId(fx.app->store(), id)->item, c.number);
        EXPECT_EQ(label(programNode(f, id)), f.treeModel()->programLabel(QStringLiteral("海报"), c.number, 1));

        // Reopened from the tree: the same settings and picture, in the same
        // format, and no working file left in "temp".
        ASSERT_TRUE(frameOf(e)->close());
        f.openNode(programNode(f, id));
        ImageEditor* again = activeEditor<ImageEditor>();
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, e);
        EXPECT_EQ(frameOf(again)->windowTitle(), QStringLiteral("S->BMP"));
        EXPECT_EQ(again->itemId(), id);
        EXPECT_EQ(child<QLabel>(again, "formatLabel")->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(again->picture().format, c.filetype == 3 ? ContentKind::JpegPicture : ContentKind::BmpPicture);
        EXPECT_EQ(again->picture().bytes, row->content);
        EXPECT_EQ(child<PictureBox>(again, "picture")->image().size(), QSize(60, 30));
        EXPECT_EQ(child<QComboBox>(again, "displayMode")->currentIndex(), 16);
        EXPECT_EQ(child<QComboBox>(again, "exitMode")->currentIndex(), 11);
        // Speed index 15 appears as "16(慢)", which is one more than the stored value.
        EXPECT_EQ(child<QComboBox>(again, "speed")->currentText(), QStringLiteral("16(慢)"));
        EXPECT_EQ(child<QSpinBox>(again, "repeat")->value(), 9);
        // Reopening writes the blob to a working file and removes it again.
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
        ASSERT_TRUE(frameOf(again)->close());
    }
    // Nothing in either pass may have raised a message box.
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join('\n').toStdString();
}

TEST_F(MediaEditorsTest, ImagePreviewShowsThePictureAtItsOwnSize) {
    MainWindow& f = start();
    ImageEditor* e = newEditor<ImageEditor>("BtnInsertImage");
    ASSERT_NE(e, nullptr);
    child<QPushButton>(e, "previewButton")->click();
    // Previewing without a picture shows only the prompt to load one and leaves the preview window
    // hidden.
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("请先加载图片")});
    auto* preview = f.findChild<PreviewWindow*>(QStringLiteral("Tpreviewf"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isVisible());

    ASSERT_TRUE(e->loadPictureFile(pictureFile(QStringLiteral("wide.jpg"), {300, 50}, "JPEG")));
    // Position 4 is 上移, whose mode code is '3'. Speed index 2 becomes 30, and the player's style
    // for it is 20.
    child<QComboBox>(e, "displayMode")->setCurrentIndex(4);  // 上移
    child<QComboBox>(e, "speed")->setCurrentIndex(2);
    child<QPushButton>(e, "previewButton")->click();
    ASSERT_TRUE(preview->isVisible());
    const PreviewPageList& pages = preview->player().pages();
    ASSERT_EQ(pages.pages.size(), 1);
    // The page is a path to a file on disk that the player can read.
    EXPECT_TRUE(QFile::exists(pages.pages[0]));
    EXPECT_EQ(QSize(pages.width, pages.height), QSize(300, 50));
    EXPECT_EQ(pages.modeCode, QChar(u'3'));
    EXPECT_EQ(pages.speed, 30);
    EXPECT_EQ(preview->player().style(), 20);  // slides in from the bottom
    // Previewing stores nothing.
    EXPECT_EQ(rowsOf(screen), 0);
}

// The file starts with bytes a JPEG begins with, but the rest is not JPEG data. Loading is
// refused, the box stays empty, and save is refused until a picture is loaded.
TEST_F(MediaEditorsTest, ADamagedPictureGivesAMessageAndStoresNothing) {
    start();
    ImageEditor* e = newEditor<ImageEditor>("BtnInsertImage");
    ASSERT_NE(e, nullptr);
    const QString broken = writeFile(QStringLiteral("broken.jpg"), "\xFF\xD8\xFF\xE0 not really a JPEG");
    EXPECT_FALSE(e->loadPictureFile(broken));
    ASSERT_EQ(fx.messages.size(), 1);
    EXPECT_TRUE(fx.messages[0].startsWith(QStringLiteral("图片无法加载\n") + QDir::toNativeSeparators(broken)));
    EXPECT_TRUE(child<PictureBox>(e, "picture")->image().isNull());
    fx.messages.clear();
    EXPECT_FALSE(e->save());
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("请先加载图片")});
    EXPECT_EQ(rowsOf(screen), 0);

    // A damaged file after a good one leaves the good one in place.
    const QString good = pictureFile(QStringLiteral("good.bmp"), {20, 10}, "BMP");
    ASSERT_TRUE(e->loadPictureFile(good));
    // A PNG named .bmp is refused, and the loaded bitmap, its format label and its size stay in
    // place.
    EXPECT_FALSE(e->loadPictureFile(pictureFile(QStringLiteral("png.bmp"), {5, 5}, "PNG")));
    EXPECT_EQ(child<QLabel>(e, "formatLabel")->text(), QStringLiteral("BMP"));
    EXPECT_EQ(child<PictureBox>(e, "picture")->image().size(), QSize(20, 10));
    ASSERT_TRUE(e->save());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The save stores the good bitmap, not the rejected file.
    EXPECT_EQ(items::byId(fx.app->store(), e->itemId())->content, f.readAll());
}

TEST_F(MediaEditorsTest, AStoredPictureThatNoLongerReadsOpensWithAMessage) {
    // The program's blob is replaced with bytes that are not a picture before the application
    // starts, and dmode is set to 5.
    const qint64 id = fx.ts.addProgram(screen, "BMP", 0, 1, 3, 3);
    ItemRow row = *items::byId(fx.ts.store(), id);
    row.content = "garbage";
    row.dmode = 5;
    updateProgram(fx.ts.store(), ProgramKind::Image, row);
    MainWindow& f = start();
    f.openNode(programNode(f, id));
    ImageEditor* e = activeEditor<ImageEditor>();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(fx.messages.size(), 1);
    // Opening still shows the editor, with one "cannot load" message and the stored display mode,
    // and it leaves no working file.
    EXPECT_TRUE(fx.messages[0].startsWith(QStringLiteral("图片无法加载\n"))) << fx.messages[0].toStdString();
    EXPECT_EQ(child<QComboBox>(e, "displayMode")->currentIndex(), 5);
    EXPECT_TRUE(tempFiles().isEmpty());
    // Without a picture the stored one is not overwritten.
    EXPECT_FALSE(e->save());
    EXPECT_EQ(items::byId(fx.app->store(), id)->content, QByteArray("garbage"));
}

TEST_F(MediaEditorsTest, GifFramesAreListedAndWrittenAndADamagedGifChangesNothing) {
    start();
    GifEditor* e = newEditor<GifEditor>("BtnGif1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->objectName(), QStringLiteral("Tegifform"));
    // Before saving, the GIF editor shows number 0 and its title ends in "RTF".
    EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S->RTF"));
    EXPECT_EQ(child<QLabel>(e, "ncard")->text(), QStringLiteral("S"));
    EXPECT_EQ(child<QLabel>(e, "itno")->text(), QStringLiteral("0"));

    fx.chooseFile(gifFile(QStringLiteral("twelve.gif"), 12, 1));
    child<QPushButton>(e, "loadButton")->click();
    auto* list = child<QListWidget>(e, "frameList");
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" 第 1 帧 "));
    EXPECT_EQ(list->item(11)->text(), QStringLiteral(" 第 12 帧 "));
    EXPECT_EQ(child<QLabel>(e, "frameCount")->text(), QStringLiteral("12"));
    // Loading writes one JPEG per frame into temp, under the -1 number, as "-1" followed by the
    // frame index.
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        expected << QStringLiteral("-1%1.jpg").arg(i);
    }
    expected.sort();
    EXPECT_EQ(tempFiles(), expected);
    // The first frame at its own size from the top left; a chosen frame
    // stretched to the box.
    const PictureBox* box = &e->pictureBox();
    // Right after loading, the box shows frame 0 at its own size from the top left. Choosing a row
    // switches to stretching that frame.
    EXPECT_EQ(box->fit(), PictureBox::Fit::TopLeft);
    EXPECT_EQ(box->image().pixel(0, 0), kGifTestPalette[1]);
    list->setCurrentRow(6);
    EXPECT_EQ(box->fit(), PictureBox::Fit::Stretch);
    // Row 6 is colour 1 + 6 % 4 = 3, blue.
    EXPECT_EQ(box->image().pixel(0, 0), kGifTestPalette[3]);
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join('\n').toStdString();

    // A damaged file: a message, and the window keeps its animation.
    QByteArray cut =
        gifTestFile({40, 20}, kGifTestPalette, {solidGifFrame({40, 20}, 2), solidGifFrame({40, 20}, 3)});
    // Chopping 60 bytes cuts into the second frame's data, well past the trailer alone, so reading
    // fails.
    cut.chop(60);
    const QString damaged = writeFile(QStringLiteral("cut.gif"), cut);
    EXPECT_FALSE(e->loadFile(damaged));
    ASSERT_EQ(fx.messages.size(), 1);
    EXPECT_TRUE(fx.messages[0].startsWith(QStringLiteral("GIF动画无法加载\n") + QDir::toNativeSeparators(damaged)));
    // After the failed load the list, the animation and the frame files are all still those of the
    // twelve-frame GIF.
    EXPECT_EQ(list->count(), 12);
    EXPECT_EQ(e->animation().frameCount(), 12);
    EXPECT_EQ(tempFiles(), expected);
    EXPECT_EQ(rowsOf(screen), 0);

    // A still picture lists one frame.
    ASSERT_TRUE(e->loadFile(gifFile(QStringLiteral("still.gif"), 1, 4)));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(child<QLabel>(e, "frameCount")->text(), QStringLiteral("1"));
}

TEST_F(MediaEditorsTest, EachGifWindowDrawsItsOwnAnimation) {
    start();
    GifEditor* first = newEditor<GifEditor>("BtnGif1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->loadFile(gifFile(QStringLiteral("a.gif"), 4, 1)));  // red, green, blue, yellow
    GifEditor* second = newEditor<GifEditor>("BtnGif1");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_TRUE(second->loadFile(gifFile(QStringLiteral("b.gif"), 3, 3)));  // blue, yellow, red

    // Row 1 of the first window is green (index 2), and row 1 of the second is yellow (index 4).
    // Row 3 of the first is yellow again, so each window shows frames from its own animation.
    child<QListWidget>(first, "frameList")->setCurrentRow(1);
    EXPECT_EQ(first->pictureBox().image().pixel(5, 5), kGifTestPalette[2]);
    child<QListWidget>(second, "frameList")->setCurrentRow(1);
    EXPECT_EQ(second->pictureBox().image().pixel(5, 5), kGifTestPalette[4]);
    child<QListWidget>(first, "frameList")->setCurrentRow(3);
    EXPECT_EQ(first->pictureBox().image().pixel(5, 5), kGifTestPalette[4]);
    EXPECT_EQ(child<QListWidget>(first, "frameList")->count(), 4);
    EXPECT_EQ(second->animation().frameCount(), 3);
}

TEST_F(MediaEditorsTest, AChangedGifWindowAsksBeforeItCloses) {
    MainWindow& f = start();
    GifEditor* e = newEditor<GifEditor>("BtnGif1");
    ASSERT_NE(e, nullptr);
    // The lists mark nothing; the numbers mark the window once.
    child<QComboBox>(e, "border")->setCurrentIndex(3);
    EXPECT_FALSE(e->isModified());
    child<QSpinBox>(e, "pageStop")->setValue(4);
    child<QSpinBox>(e, "repeat")->setValue(0);
    EXPECT_TRUE(e->isModified());
    EXPECT_EQ(frameOf(e)->windowTitle(), QStringLiteral("S->RTF*"));

    // Cancel keeps the window open after asking whether to save. No closes it without saving.
    fx.answer = QMessageBox::Cancel;
    EXPECT_FALSE(frameOf(e)->close());
    EXPECT_EQ(fx.messages, QStringList{QStringLiteral("是否保存节目?")});
    fx.answer = QMessageBox::No;
    EXPECT_TRUE(frameOf(e)->close());
    // Posted deferred deletes are run here, so the closed sub-window is destroyed before the list
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.editorArea()->subWindowList().isEmpty());

    // An unchanged window closes without asking; nothing is ever stored.
    fx.messages.clear();
    GifEditor* plain = newEditor<GifEditor>("BtnGif1");
    ASSERT_NE(plain, nullptr);
    // A window with no changes closes without asking, and no GIF program row is ever created.
    EXPECT_TRUE(frameOf(plain)->close());
    EXPECT_TRUE(fx.messages.isEmpty());
    EXPECT_EQ(rowsOf(screen), 0);
}

}  // namespace
}  // namespace lumivex::test
