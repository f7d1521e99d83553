#pragma once

// The editor of a GIF animation: loads a GIF file, lists its frames, shows
// the frame the operator selects and writes every frame as a JPEG picture
// into the working folder "temp". Animations are not stored or sent. Each
// window keeps its own animation: loading a file in one window never
// changes what another one shows.

#include "ui/ProgramEditor.h"
#include "media/GifAnimation.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace lumivex {

class EditorContext;
class PictureBox;
struct EditorRequest;

class GifEditor : public QWidget, public ProgramEditor {
    Q_OBJECT
public:
    GifEditor(EditorContext& context, const EditorRequest& request);

    // ProgramEditor
    qint64 programId() const override { return qint64(-1); }
    void closeQuietly() override { m_modified = false; }
    // Animations are not stored: there is nothing to save.
    bool save() override { return true; }

    const GifAnimation& animation() const { return m_animation; }
    bool isModified() const { return m_modified; }
    // The picture box (the frame as it is drawn).
    const PictureBox& pictureBox() const { return *m_box; }

public slots:
    // "加载GIF": an open dialog for GIF files.
    void chooseFile();
    // Loads a GIF file: lists its frames, draws the first at its own size
    // and writes every frame into "temp". A damaged file is refused with a
    // message, and the window keeps the animation it had.
    bool loadFile(const QString& path);
    // Draws frame `index` (from 0) stretched to the picture box.
    void showFrame(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void markModified();

    EditorContext& m_context;
    qint64 m_reference = -1;
    GifAnimation m_animation;
    bool m_modified = false;
    QString m_caption;

    QLabel* m_screenNameLabel = nullptr;     // ncard
    QLabel* m_frameCount = nullptr;
    QSpinBox* m_pageStop = nullptr;
    QSpinBox* m_lastStop = nullptr;
    QSpinBox* m_repeat = nullptr;
    QComboBox* m_border = nullptr;
    QComboBox* m_sides = nullptr;
    QListWidget* m_frames = nullptr;
    PictureBox* m_box = nullptr;
};

}  // namespace lumivex
