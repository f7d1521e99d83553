#pragma once

// The preview window: plays the page pictures that an editor hands over,
// each entering with the transition of the program's display mode, as the
// screen roughly shows them. Created once with the main window, shown and
// hidden; it stays on top and opens centred on the main window. The picture
// can be dragged about inside the window.

#include "content/PreviewPageList.h"
#include "media/PreviewPlayer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lumivex {

class PreviewPicture;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `dataFolder` holds the background picture and the working folder whose
    // page files the window removes when it is done with them.
    PreviewWindow(const QString& dataFolder, QWidget* mainWindow);
    ~PreviewWindow() override;

    // What a caller does to preview: hands over the pages with the screen's
    // size and the program's mode, speed and stay count; the window removes
    // the previous list's files, sizes the picture, shows itself and plays
    // from page 0.
    void preview(const PreviewPageList& pages);

    const PreviewPlayer& player() const { return m_player; }

    // The clock the play runs on, in milliseconds; tests drive the window
    // with a clock of their own and call advance().
    void setClock(std::function<qint64()> clock);

signals:
    void pageStarted(int index, qint64 atMs, int style);
    void effectEnded(int index, qint64 atMs);
    void loadFailed(const QString& error);

public slots:
    // "重播": plays from page 0.
    void showTransition();
    // "暂停": stops the running effect.
    void pause();
    // Runs the play up to the clock's time.
    void advance();

    // The picture's magnification: a whole multiple of the screen's pixels.
    int zoom() const;
    void setZoom(int factor);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 now() const;
    void schedule();
    void numberChanged(int value);
    void centreOnMainWindow();
    // Beside the editor window that asked for the preview, where there is
    // room; centred on the main window otherwise.
    void placeBesideEditor();
    void updateNumberBox();
    // Sizes the picture for the zoom and the window for the picture.
    void applyZoom();
    // The largest whole multiple that keeps the picture within half the screen.
    int fittingZoom(const QSize& size) const;

    QString m_tmpFolder;
    PreviewPlayer m_player;
    QWidget* m_stage = nullptr;
    PreviewPicture* m_picture = nullptr;
    QPushButton* m_replay = nullptr;
    QPushButton* m_pause = nullptr;
    QSpinBox* m_number = nullptr;
    QSpinBox* m_zoom = nullptr;
    QRect m_editorArea;  // global frame of the editor that asked, if any
    QLabel* m_note = nullptr;
    QTimer m_ticker;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
};

}  // namespace lumivex
