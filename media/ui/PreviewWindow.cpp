/*
 * A stay-on-top window that plays preview pages through the PreviewPlayer it owns, with a
 * PreviewPicture child that paints the player's current frame and can be dragged inside the stage.
 * Play is driven by one single-shot timer: each action (replay, pause, a page number, a timer
 * tick) calls the player with now(), repaints the picture and then lets schedule() ask the player
 * when to wake next. preview() swaps in a new page list, removes the old list's files from the
 * working folder, resets the zoom and records where the asking editor sits so the window can be
 * placed beside it. Showing the window from code places it and replays from the start, hiding it
 * from code stops play, and the player's callbacks keep the page box current and are passed on as
 * signals.
 */
#include "media/ui/PreviewWindow.h"

#include "media/PreviewPages.h"
#include "store/AppSettings.h"
#include "store/Messages.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace lumivex {

namespace {

// The tick used while the player reports a running effect, in place of the player's own wake time.
constexpr int kFrameMs = 16;       // about 60 pictures a second while an effect runs
constexpr int kPictureOffset = 10;  // where the picture sits in the window
const QColor kSkyBlue(166, 202, 240);

}  // namespace

// The picture: shows the player's frame and follows the mouse when dragged,
// staying inside the window's picture area.
class PreviewPicture : public QWidget {
public:
    // The frame is read from the window's player on every paint; the picture keeps only a
    // reference to it.
    PreviewPicture(const PreviewPlayer& player, QWidget* parent) : QWidget(parent), m_player(player) {
        setObjectName(QStringLiteral("picture"));
        setCursor(Qt::OpenHandCursor);
        // Every paint covers the whole widget, scaled if need be, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QImage& frame = m_player.frame();
        // At zoom ×1 the frame is copied at its size; at ×3 a 64×32 frame is stretched to the
        // 192×96 widget.
        if (frame.size() == size()) {
            p.drawImage(0, 0, frame);
        } else {
            p.drawImage(rect(), frame);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            // The press point inside the picture, kept so the picture moves with the cursor
            // without jumping to put its corner under it.
            m_grab = e->position().toPoint();
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_dragging || !(e->buttons() & Qt::LeftButton)) {
            return;
        }
        // The top-left the cursor asks for, in the stage's coordinates.
        const QPoint wanted = mapToParent(e->position().toPoint()) - m_grab;
        const QSize area = parentWidget()->size();
        // A picture larger than the area may move as far as to show its
        // other edge; a smaller one stays wholly inside.
        const int x = std::clamp(wanted.x(), std::min(0, area.width() - width()), std::max(0, area.width() - width()));
        // With a stage 300 wide, a 200-wide picture may sit from x 0 to 100; a 500-wide one from x
        // -200 to 0.
        const int y =
            std::clamp(wanted.y(), std::min(0, area.height() - height()), std::max(0, area.height() - height()));
        move(x, y);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            m_dragging = false;
            setCursor(Qt::OpenHandCursor);
        }
    }

private:
    const PreviewPlayer& m_player;
    QPoint m_grab;
    bool m_dragging = false;
};

// The settings are read once here: the working folder is kept for removing page files, and the
// background picture goes to the player.
PreviewWindow::PreviewWindow(const QString& dataFolder, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
    const AppSettings settings(dataFolder);
    m_tmpFolder = settings.tmpFolder();
    setObjectName(QStringLiteral("Tpreviewf"));
    setWindowTitle(QStringLiteral("预览"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSkyBlue);
    setPalette(pal);

    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    m_picture = new PreviewPicture(m_player, m_stage);
    m_picture->move(kPictureOffset, kPictureOffset);

    m_replay = new QPushButton(QStringLiteral("重播"), this);
    m_replay->setObjectName(QStringLiteral("replayButton"));
    m_pause = new QPushButton(QStringLiteral("暂停"), this);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_number = new QSpinBox(this);
    m_number->setObjectName(QStringLiteral("RzNumericEdit1"));
    m_number->setToolTip(QStringLiteral("页"));
    m_number->setKeyboardTracking(false);  // a page is shown when the number is complete
    m_number->setMinimumWidth(60);
    m_zoom = new QSpinBox(this);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setRange(1, 16);
    m_zoom->setPrefix(QStringLiteral("×"));
    m_zoom->setToolTip(QStringLiteral("×1 … ×16"));
    m_note = new QLabel(QStringLiteral("注:部分显示方式,边框效果及退出效果\n暂未做预览效果,以翻页效果替代"), this);
    m_note->setObjectName(QStringLiteral("noteLabel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_replay);
    buttons->addWidget(m_pause);
    buttons->addWidget(m_number);
    buttons->addWidget(m_zoom);
    buttons->addSpacing(12);
    buttons->addWidget(m_note);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 10);
    layout->addWidget(m_stage, 1);
    layout->addLayout(buttons);
    buttons->setContentsMargins(10, 0, 0, 0);

    // Single-shot and restarted by every schedule() call, so there is at most one pending wake.
    m_ticker.setSingleShot(true);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &PreviewWindow::advance);
    connect(m_replay, &QPushButton::clicked, this, &PreviewWindow::showTransition);
    connect(m_pause, &QPushButton::clicked, this, &PreviewWindow::pause);
    connect(m_number, &QSpinBox::valueChanged, this, &PreviewWindow::numberChanged);
    connect(m_zoom, &QSpinBox::valueChanged, this, [this] { applyZoom(); });

    // Called from inside player calls; the page box follows the page before the signal goes out.
    m_player.pageStarted = [this](int index, qint64 at, int style) {
        updateNumberBox();
        emit pageStarted(index, at, style);
    };
    m_player.effectEnded = [this](int index, qint64 at) { emit effectEnded(index, at); };
    m_player.failed = [this](const QString& error) {
        emit loadFailed(error);
        // After the player's call has finished: the box runs an event loop.
        QMetaObject::invokeMethod(
            this, [this, error] { ui::error(this, error); }, Qt::QueuedConnection);
    };
    m_player.setBackground(QImage(settings.backgroundPicture()));

    // The default clock counts milliseconds since the window was built; setClock can replace it.
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };

    // Until the first preview the picture takes the player's initial size at ×1, since applyZoom
    // is not called here.
    m_picture->setFixedSize(m_player.size());
    m_stage->setMinimumSize(m_player.size() + QSize(2 * kPictureOffset, 2 * kPictureOffset));
    updateNumberBox();
    adjustSize();
}

// Passing an empty list where preview() passes the new list keeps no page, so all files of the
// list still held are candidates for removal.
PreviewWindow::~PreviewWindow() {
    m_ticker.stop();
    removePreviewPages(m_player.pages(), PreviewPageList(), m_tmpFolder);
}

void PreviewWindow::setClock(std::function<qint64()> clock) {
    // An empty function puts back the default clock on the window's elapsed timer.
    m_clock = clock ? std::move(clock) : std::function<qint64()>([this] { return m_elapsed.elapsed(); });
}

qint64 PreviewWindow::now() const { return m_clock(); }

void PreviewWindow::preview(const PreviewPageList& pages) {
    // The old list is copied before the player switches, so its files can be removed after the new
    // list is in place; the new list is passed as the one now in use.
    const PreviewPageList old = m_player.pages();
    m_player.setPages(pages);
    removePreviewPages(old, pages, m_tmpFolder);
    // A zero width or height becomes 1, so the zoom division and the picture size never work with
    // an empty size.
    const QSize size(std::max(1, pages.width), std::max(1, pages.height));
    m_player.setSize(size);
    {
        // A new list starts at the size that fits the screen.
        const QSignalBlocker block(m_zoom);
        // Blocked so valueChanged does not run applyZoom here; the explicit call below runs it
        // once, even when the value is unchanged and no signal would fire.
        m_zoom->setValue(fittingZoom(size));
    }
    applyZoom();
    updateNumberBox();
    // The editor that asked stays in view.
    m_editorArea = QRect();
    // Walks up from the focused widget to its MDI subwindow; focus outside any subwindow leaves
    // the rectangle invalid, and placeBesideEditor then centres on the main window.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w)) {
            m_editorArea = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            break;
        }
    }
    // A visible window gets no new showEvent, so it is placed and replayed here; a hidden one is
    // placed, and show() leads to showEvent, which places it again and plays.
    if (isVisible()) {
        placeBesideEditor();
        showTransition();
        raise();
        activateWindow();
    } else {
        placeBesideEditor();
        show();  // showing plays from page 0
    }
}

int PreviewWindow::zoom() const { return m_zoom->value(); }

void PreviewWindow::setZoom(int factor) { m_zoom->setValue(factor); }

// A screen whose available area is 1920×1040 gives room 960×520; a 64×32 page gives 15 by width
// and 16 by height, so ×15. A page larger than the room gives 0, clamped up to ×1.
int PreviewWindow::fittingZoom(const QSize& size) const {
    // screen() can be null before the window has been shown; the primary screen stands in, and
    // with no screen at all the zoom is ×1.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        return 1;
    }
    const QSize room = s->availableGeometry().size() / 2;
    const int byWidth = room.width() / std::max(1, size.width());
    const int byHeight = room.height() / std::max(1, size.height());
    return std::clamp(std::min(byWidth, byHeight), 1, m_zoom->maximum());
}

void PreviewWindow::applyZoom() {
    // The picture is moved back to its offset because dragging may have moved it; the stage keeps
    // the offset as a margin on every side.
    const QSize size = m_player.size() * m_zoom->value();
    m_picture->setFixedSize(size);
    m_picture->move(kPictureOffset, kPictureOffset);
    m_stage->setMinimumSize(size + QSize(2 * kPictureOffset, 2 * kPictureOffset));
    m_stage->updateGeometry();
    adjustSize();
}

void PreviewWindow::placeBesideEditor() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!m_editorArea.isValid() || !s) {
        centreOnMainWindow();
        return;
    }
    const QRect avail = s->availableGeometry();
    const QSize me = frameGeometry().size();
    // Tried in this order; the first spot whose whole frame, title bar included, fits the
    // available area wins.
    const QPoint tries[] = {
        {m_editorArea.right() + 1, m_editorArea.top()},           // right of it
        {m_editorArea.left(), m_editorArea.bottom() + 1},         // below
        {m_editorArea.left() - me.width(), m_editorArea.top()},   // left of it
        {m_editorArea.left(), m_editorArea.top() - me.height()},  // above
    };
    for (const QPoint& at : tries) {
        const QRect r(at, me);
        if (avail.contains(r)) {
            move(r.topLeft());
            return;
        }
    }
    // No room beside it: the corner of the screen farthest from the editor.
    const bool right = m_editorArea.center().x() < avail.center().x();
    const bool down = m_editorArea.center().y() < avail.center().y();
    // QRect's right() and bottom() are the last pixels inside, hence the +1 to sit flush with the
    // edge.
    move(right ? avail.right() - me.width() + 1 : avail.left(), down ? avail.bottom() - me.height() + 1 : avail.top());
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closing hides the window; hideEvent then stops the play.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Each play slot follows the same steps: the player acts at now(), the picture repaints, and the
// next wake is set.
void PreviewWindow::showTransition() {
    m_player.showTransition(now());
    m_picture->update();
    schedule();
}

void PreviewWindow::pause() {
    m_player.pause(now());
    m_picture->update();
    schedule();
}

void PreviewWindow::advance() {
    m_player.advance(now());
    m_picture->update();
    schedule();
}

void PreviewWindow::schedule() {
    // A negative wake means nothing is pending. Otherwise the timer sleeps until the wake, at most
    // one day so it fits an int of milliseconds; a wake already past gives 0 and fires on the next
    // event-loop pass.
    const qint64 t = now();
    const qint64 wake = m_player.nextWake(t);
    if (wake < 0) {
        m_ticker.stop();
    } else if (m_player.effectRunning()) {
        m_ticker.start(kFrameMs);
    } else {
        m_ticker.start(int(std::clamp<qint64>(wake - t, 0, 24 * 3600 * 1000)));
    }
}

void PreviewWindow::numberChanged(int value) {
    // The box counts pages from 1 and the player from 0.
    m_player.showPage(value - 1, now());
    m_picture->update();
    schedule();
}

void PreviewWindow::updateNumberBox() {
    // Blocked so setting the range and value does not come back as numberChanged and restart the
    // page. With no pages the box is disabled and holds 0 in a range of 0 to 0.
    const QSignalBlocker block(m_number);
    const int count = m_player.pageCount();
    m_number->setEnabled(count > 0);
    m_number->setRange(count > 0 ? 1 : 0, std::max(count, 0));
    m_number->setValue(count > 0 ? m_player.currentIndex() + 1 : 0);
}

void PreviewWindow::centreOnMainWindow() {
    QRect area;
    // The main window's frame when there is a parent, else the primary screen's available area; if
    // neither is valid the window stays where it is.
    if (parentWidget()) {
        area = parentWidget()->window()->frameGeometry();
    } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

void PreviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only showings asked for by code, not ones the window system reports such as a restore from
    // minimised, re-pick the texts in the language of that moment, re-place the window and replay
    // from page 0.
    if (!event->spontaneous()) {
        // The texts in the interface language of the moment it opens.
        using messages::pick;
        setWindowTitle(pick(QStringLiteral("预览"), QStringLiteral("預覽"), QStringLiteral("Preview")));
        m_replay->setText(pick(QStringLiteral("重播"), QStringLiteral("重播"), QStringLiteral("Replay")));
        m_pause->setText(pick(QStringLiteral("暂停"), QStringLiteral("暫停"), QStringLiteral("Pause")));
        m_number->setToolTip(pick(QStringLiteral("页"), QStringLiteral("頁"), QStringLiteral("Page")));
        m_note->setText(pick(QStringLiteral("注:部分显示方式,边框效果及退出效果\n暂未做预览效果,以翻页效果替代"),
                             QStringLiteral("註:部分顯示方式,邊框效果及退出效果\n暫未做預覽效果,以翻頁效果替代"),
                             QStringLiteral("Note: some entry, border and exit effects\nare previewed as a page turn")));
        placeBesideEditor();
        showTransition();
    }
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hides reported by the window system, such as minimising, leave the play running; only a hide
    // from code stops the player and the timer.
    if (!event->spontaneous()) {
        m_player.stop(now());
        m_ticker.stop();
    }
}

}  // namespace lumivex
