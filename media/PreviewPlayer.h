#pragma once

// What the preview window plays, without the window: a list of page
// pictures, each entering over the one before with the transition of the
// program's mode, then a pause of stay count × 200 ms (the page timer)
// before the next page; once through the list.
//
// The player keeps no clock of its own. Whoever drives it passes the time
// in milliseconds to every call and calls advance() at least when
// nextWake() says; effect ends and page starts happen at the times they
// were due, however late advance() comes, so the play's timing does not
// depend on how often it is driven.

#include "content/PreviewPageList.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace lumivex {

class PreviewPlayer {
public:
    // Reads a page file at the picture's size; null image and the reason
    // when it cannot.
    using Loader = std::function<QImage(const QString& path, const QSize& size, QString* error)>;

    // Told when a page's effect starts (index, time, style), when an effect
    // has run to its end (index, time), and when a page cannot be loaded
    // (the reader's error); the play has stopped then.
    std::function<void(int, qint64, int)> pageStarted;
    std::function<void(int, qint64)> effectEnded;
    std::function<void(const QString&)> failed;

    // The default loader reads files (loadPreviewPage).
    explicit PreviewPlayer(Loader loader = {});

    // A new list: index 0, no effect running, no page pending, nothing
    // shown but the background.
    void setPages(const PreviewPageList& pages);
    const PreviewPageList& pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.pages.size()); }

    // Size of the picture; pages are stretched to it. Defaults to 512 × 64.
    void setSize(const QSize& size);
    QSize size() const { return m_size; }
    // Shown before the first page, and behind it as it enters.
    void setBackground(const QImage& background);

    // Plays from page 0 ("重播", and showing the window): page 0 enters over
    // the background; a pending page is dropped. Nothing happens without
    // pages.
    void showTransition(qint64 now);
    // "暂停": the running effect stops where it is; a page already waiting
    // for the page timer still comes.
    void pause(qint64 now);
    // Ends the play: no effect runs and no page is pending; what is on
    // show stays.
    void stop(qint64 now);
    // Shows page `index` with its effect and goes on from there; the page
    // timer is stopped. Ignored for an index outside the list.
    void showPage(int index, qint64 now);
    // Lets the effect and the page timer run up to `now`.
    void advance(qint64 now);

    // The picture to show at the time of the last call.
    const QImage& frame() const { return m_frame; }
    int currentIndex() const { return m_index; }
    int style() const { return m_style; }
    bool effectRunning() const { return m_running; }
    bool pageTimerActive() const { return m_timerActive; }
    qint64 pageTimerDue() const { return m_timerDue; }
    // When advance() is next needed: `now` while an effect runs (every
    // frame), the page timer's time while it waits, -1 when idle.
    qint64 nextWake(qint64 now) const;

private:
    bool execute(qint64 now);
    void effectStopped(qint64 at);
    void pageTimer(qint64 at);
    void stopAll();
    void redraw(qint64 now);
    const QImage& shownOrBackground() const;

    Loader m_load;
    PreviewPageList m_pages;
    QSize m_size{512, 64};
    QImage m_background;
    QImage m_shown;     // the picture on show when no effect runs; null: the background
    QImage m_old;       // an effect runs from this picture
    QImage m_new;       // to this one
    QImage m_frame;
    int m_index = 0;
    int m_style = 0;
    bool m_running = false;
    qint64 m_start = 0;
    int m_duration = 0;
    bool m_timerActive = false;
    qint64 m_timerDue = 0;
};

}  // namespace lumivex
