/*
 * Implements the page play as state driven by the times the caller passes. execute() loads the
 * current page and starts its effect from m_old to m_new. advance() settles the effect's end and
 * the page timer in the order they fell due: effectStopped() arms the timer for the next page, and
 * pageTimer() starts that page. redraw() derives m_frame from this state, and stopAll() freezes a
 * running effect's frame into m_shown, so callers redraw before stopping.
 */
#include "media/PreviewPlayer.h"

#include "media/PreviewPages.h"
#include "media/Transitions.h"

#include <algorithm>

namespace lumivex {

namespace {

// One stay unit: a stay count of 3 puts 600 ms between an effect's end and the next page's start.
constexpr int kStayUnitMs = 200;

}  // namespace

// An empty loader falls back to reading files; building the black background here gives m_frame a
// picture of the default size from the start.
PreviewPlayer::PreviewPlayer(Loader loader) : m_load(loader ? std::move(loader) : Loader(loadPreviewPage)) {
    setBackground(QImage());
}

void PreviewPlayer::setPages(const PreviewPageList& pages) {
    stopAll();
    m_pages = pages;
    m_index = 0;
    m_shown = QImage();
    redraw(0);
}

void PreviewPlayer::setSize(const QSize& size) {
    if (!size.isValid() || size.isEmpty()) {
        return;
    }
    stopAll();
    m_size = size;
    // The frozen picture has the old size, so the background shows until the next page enters.
    m_shown = QImage();
    // Re-scales the current background to the new size and refreshes m_frame.
    setBackground(m_background);
}

void PreviewPlayer::setBackground(const QImage& background) {
    if (background.isNull()) {
        m_background = QImage(m_size, QImage::Format_RGB32);
        m_background.fill(Qt::black);
    } else {
        m_background = background.scaled(m_size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(QImage::Format_RGB32);
    }
    // While an effect runs, only redraw() writes m_frame.
    if (!m_running) {
        m_frame = shownOrBackground();
    }
}

const QImage& PreviewPlayer::shownOrBackground() const { return m_shown.isNull() ? m_background : m_shown; }

void PreviewPlayer::showTransition(qint64 now) {
    if (m_pages.pages.isEmpty()) {
        return;
    }
    stopAll();
    m_index = 0;
    m_shown = QImage();
    m_old = m_background;
    // Advancing at once settles an effect of zero duration (an immediate turn) within this call.
    if (execute(now)) {
        advance(now);
    }
}

void PreviewPlayer::pause(qint64 now) {
    if (!m_running) {
        return;
    }
    redraw(now);
    m_shown = m_frame;
    m_running = false;
}

void PreviewPlayer::stop(qint64 now) {
    redraw(now);
    stopAll();
}

void PreviewPlayer::showPage(int index, qint64 now) {
    if (index < 0 || index >= pageCount()) {
        return;
    }
    // Brings m_frame up to `now` first, so a page entering mid-effect starts from the half-drawn
    // picture.
    redraw(now);
    m_old = m_frame;  // the page enters over whatever is on show
    stopAll();
    m_index = index;
    if (execute(now)) {
        advance(now);
    }
}

void PreviewPlayer::advance(qint64 now) {
    for (;;) {
        // Catches up on every due event in order, however late the call. Example: speed 5 gives a
        // 500 ms effect and stay 3 gives 600 ms. A page started at 0 ends at 500, the next starts
        // at 1100 and ends at 1600, and advance(2000) handles all three events in one call.
        if (m_running && now >= m_start + m_duration) {
            m_running = false;
            m_shown = m_new;
            effectStopped(m_start + m_duration);
        } else if (m_timerActive && now >= m_timerDue) {
            pageTimer(m_timerDue);
        } else {
            break;
        }
    }
    redraw(now);
}

qint64 PreviewPlayer::nextWake(qint64 now) const {
    if (m_running) {
        // An effect needs a frame on every call.
        return now;
    }
    return m_timerActive ? m_timerDue : -1;
}

// Starts the effect of the current page from m_old; false when the page
// cannot be read (the play stops).
bool PreviewPlayer::execute(qint64 now) {
    QString error;
    const QImage page = m_load(m_pages.pages.value(m_index), m_size, &error);
    if (page.isNull()) {
        stopAll();
        redraw(now);
        if (failed) {
            failed(error);
        }
        return false;
    }
    m_new = page;
    // Style and duration are taken from the list again for each page.
    m_style = modeToTransitionStyle(m_pages.modeCode);
    m_duration = transitionDurationMs(m_style, m_pages.speed);
    m_start = now;
    m_running = true;
    if (pageStarted) {
        pageStarted(m_index, now, m_style);
    }
    return true;
}

void PreviewPlayer::effectStopped(qint64 at) {
    if (effectEnded) {
        effectEnded(m_index, at);
    }
    ++m_index;
    if (m_index >= pageCount()) {
        // No timer is armed, so the last page stays in m_shown as the play ends.
        m_index = 0;  // the play ends on the last page
        return;
    }
    m_timerActive = true;
    // A negative stay count counts as 0, so the next page is due as soon as the effect ends.
    m_timerDue = at + qint64(std::max(0, m_pages.stayCount)) * kStayUnitMs;
}

void PreviewPlayer::pageTimer(qint64 at) {
    m_timerActive = false;
    // A running effect is frozen at its frame at `at`, so the next page enters over it.
    if (m_running) {
        redraw(at);
        m_shown = m_frame;
        m_running = false;
    }
    m_old = shownOrBackground();
    execute(at);
}

void PreviewPlayer::stopAll() {
    if (m_running) {
        // Keeps the last drawn frame on show; callers that need it current call redraw() first.
        m_shown = m_frame;
    }
    m_running = false;
    m_timerActive = false;
}

void PreviewPlayer::redraw(qint64 now) {
    if (!m_running) {
        m_frame = shownOrBackground();
        return;
    }
    // Example: start 1000, duration 500, now 1250 gives t = 0.5. Zero duration gives the new page
    // whole, and t past 1 also draws the new page whole.
    const double t = m_duration > 0 ? double(now - m_start) / m_duration : 1.0;
    drawTransitionFrame(m_style, m_old, m_new, t, m_frame);
}

}  // namespace lumivex
