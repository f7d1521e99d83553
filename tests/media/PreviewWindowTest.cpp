// The preview window, driven by a clock of the test's own: page timing,
// replay, pause, the number box, dragging, an empty list and a page that
// cannot be read.

#include "media/PreviewPages.h"
#include "media/ui/PreviewWindow.h"
#include "store/Messages.h"
#include "media/Transitions.h"
#include "tests/support/UiAnswers.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivex::test {
namespace {

constexpr int W = 64;
constexpr int H = 16;

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setClock([this] { return now; });
        QObject::connect(&window, &PreviewWindow::pageStarted, [this](int i, qint64 at, int style) {
            events.push_back("start " + std::to_string(i) + " " + std::to_string(at) + " " + std::to_string(style));
        });
        QObject::connect(&window, &PreviewWindow::effectEnded, [this](int i, qint64 at) {
            events.push_back("end " + std::to_string(i) + " " + std::to_string(at));
        });
    }

    // Page files as an editor leaves them in the working folder.
    PreviewPageList pages(int count, QChar mode = u'7', int stay = 5) {
        PreviewPageList list;
        list.width = W;
        list.height = H;
        list.modeCode = mode;
        list.speed = 5;  // 500 ms
        list.stayCount = stay;
        QDir().mkpath(previewFolder(tmp(), 7));
        for (int p = 1; p <= count; ++p) {
            const QString file = previewPageFile(tmp(), 7, p);
            pageImage(p).save(file, "BMP");
            list.pages.append(file);
        }
        return list;
    }
    static QImage pageImage(int p) {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(qRgb(40 * p, 255 - 40 * p, 0));
        return img;
    }
    void at(qint64 t) {
        now = t;
        window.advance();
    }
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    QString tmp() const { return data.path() + QStringLiteral("/tmp"); }

    QTemporaryDir data;
    qint64 now = 0;
    PreviewWindow window{data.path(), nullptr};
    std::vector<std::string> events;
    test::UiAnswers answers;
    QStringList& messages = answers.messages;
};

TEST_F(PreviewWindowTest, PagesFollowEachOtherAfterTheStayOnceThroughTheList) {
    window.preview(pages(3));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"start 0 0 5"});

    at(250);  // half way in
    EXPECT_NE(window.player().frame(), pageImage(1));
    EXPECT_TRUE(window.player().effectRunning());
    at(499);
    EXPECT_TRUE(takeEvents().empty());
    at(500);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"end 0 500"});
    EXPECT_EQ(window.player().frame(), pageImage(1));
    // Stay count 5: the next page 1,000 ms after the effect's end.
    EXPECT_TRUE(window.player().pageTimerActive());
    at(1499);
    EXPECT_TRUE(takeEvents().empty());
    at(1500);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"start 1 1500 5"});

    // However late the window is driven, each step happens when it was due.
    at(9000);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"end 1 2000", "start 2 3000 5", "end 2 3500"}));
    EXPECT_EQ(window.player().currentIndex(), 0);
    EXPECT_FALSE(window.player().effectRunning());
    EXPECT_FALSE(window.player().pageTimerActive());
    EXPECT_EQ(window.player().nextWake(now), -1);
    EXPECT_EQ(window.player().frame(), pageImage(3));  // the play ends on the last page
}

TEST_F(PreviewWindowTest, ModeChoosesTheEffectAndASinglePagePlaysOnce) {
    window.preview(pages(1, u'f'));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"start 0 0 132"});
    at(10000);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"end 0 500"});
    EXPECT_FALSE(window.player().pageTimerActive());

    // Modes without an effect of their own turn the page at once.
    now = 20000;
    window.preview(pages(2, u'0', 1));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"start 0 20000 173", "end 0 20000"}));
    EXPECT_EQ(window.player().frame(), pageImage(1));
    at(20200);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"start 1 20200 173", "end 1 20200"}));
}

TEST_F(PreviewWindowTest, ReplayPauseAndTheNumberBox) {
    auto* replay = window.findChild<QPushButton*>(QStringLiteral("replayButton"));
    auto* pause = window.findChild<QPushButton*>(QStringLiteral("pauseButton"));
    auto* number = window.findChild<QSpinBox*>(QStringLiteral("RzNumericEdit1"));
    ASSERT_TRUE(replay && pause && number);
    EXPECT_EQ(replay->text(), QStringLiteral("重播"));
    EXPECT_EQ(pause->text(), QStringLiteral("暂停"));

    window.preview(pages(3));
    at(500);
    takeEvents();
    // Replay while the next page waits: it starts over, and the waiting
    // page does not come in between.
    now = 600;
    replay->click();
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"start 0 600 5"});
    EXPECT_FALSE(window.player().pageTimerActive());

    // Pause stops the effect where it is; nothing follows.
    at(850);
    const QImage halfWay = window.player().frame();
    pause->click();
    at(5000);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(window.player().frame(), halfWay);

    // The number box shows the page it names and the play goes on from there.
    number->setValue(2);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"start 1 5000 5"});
    at(5500);
    at(6500);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"end 1 5500", "start 2 6500 5"}));
    EXPECT_EQ(number->value(), 3);
    EXPECT_EQ(number->maximum(), 3);
}

TEST_F(PreviewWindowTest, EmptyListShowsNothing) {
    QWidget main;
    main.setGeometry(200, 150, 900, 700);
    main.show();
    PreviewWindow shown(data.path(), &main);
    shown.setClock([this] { return now; });
    shown.preview(PreviewPageList());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("预览"));
    EXPECT_EQ(shown.objectName(), QStringLiteral("Tpreviewf"));
    // Opened again after a switch to English, it says so in English.
    shown.hide();
    messages::setLanguage(messages::kEnglish);
    shown.preview(PreviewPageList());
    messages::setLanguage(messages::kSimplified);
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("Preview"));
    EXPECT_EQ(shown.findChild<QPushButton*>(QStringLiteral("replayButton"))->text(), QStringLiteral("Replay"));
    EXPECT_TRUE(shown.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(shown.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_LE((shown.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_FALSE(shown.player().effectRunning());
    EXPECT_FALSE(shown.findChild<QSpinBox*>(QStringLiteral("RzNumericEdit1"))->isEnabled());
    QImage black(512, 64, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(shown.player().frame(), black);
    shown.showTransition();
    EXPECT_FALSE(shown.player().effectRunning());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PreviewWindowTest, PageThatCannotBeReadStopsThePlayWithTheReadersError) {
    PreviewPageList list = pages(3, u'7', 1);
    QFile::remove(list.pages[1]);
    QSignalSpy failed(&window, &PreviewWindow::loadFailed);
    window.preview(list);
    at(700);  // page 1 ends at 500, page 2 is due at 700
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(window.player().pageTimerActive());
    EXPECT_FALSE(window.player().effectRunning());
    EXPECT_EQ(window.player().frame(), pageImage(1));
    QApplication::processEvents();  // the box comes after the player's call
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("7_2.BMP"))) << messages[0].toStdString();
    at(5000);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"start 0 0 5", "end 0 500"}));
}

TEST_F(PreviewWindowTest, PageFilesAreRemovedWhenTheNextListComesAndWithTheWindow) {
    const PreviewPageList first = pages(2);
    window.preview(first);
    PreviewPageList second = first;
    second.pages.removeLast();  // the same program, now one page shorter
    window.preview(second);
    EXPECT_TRUE(QFile::exists(first.pages[0]));
    EXPECT_FALSE(QFile::exists(first.pages[1]));
    {
        PreviewWindow other(data.path(), nullptr);
        other.preview(second);
    }
    EXPECT_FALSE(QFile::exists(first.pages[0]));
}

TEST_F(PreviewWindowTest, PictureCanBeDraggedInsideTheWindow) {
    window.preview(pages(1));
    window.setZoom(1);  // the picture at the screen's own size
    QWidget* picture = window.findChild<QWidget*>(QStringLiteral("picture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pos(), QPoint(10, 10));
    EXPECT_EQ(picture->size(), QSize(W, H));
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), picture->mapToGlobal(QPointF(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(picture, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(35, 8), Qt::LeftButton);
    EXPECT_EQ(picture->pos(), QPoint(40, 13));
    // Far past the edge: it stops at the window's edge.
    send(QEvent::MouseMove, QPoint(5000, 5000), Qt::LeftButton);
    const QWidget* area = picture->parentWidget();
    EXPECT_EQ(picture->geometry().bottomRight(), QPoint(area->width() - 1, area->height() - 1));
    send(QEvent::MouseButtonRelease, QPoint(5000, 5000), Qt::NoButton);
    const QPoint rest = picture->pos();
    send(QEvent::MouseMove, QPoint(0, 0), Qt::NoButton);
    EXPECT_EQ(picture->pos(), rest);
}

}  // namespace
}  // namespace lumivex::test
