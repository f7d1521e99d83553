#pragma once

// The editor of an image program: one JPEG or BMP picture with the effect
// and timing settings of the other programs. A child window of the main
// window's editor area, one per program. It loads a picture file, shows it,
// saves the program into `items` and hands the picture to the preview.
// Image programs are stored only: they are not sent to the card.

#include "ui/ProgramEditor.h"
#include "media/ImageProgram.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lumivex {

class EditorContext;
class PictureBox;
struct EditorRequest;

class ImageEditor : public QWidget, public ProgramEditor {
    Q_OBJECT
public:
    // Prepares an empty program of the request's screen, or loads the
    // requested program (a missing row leaves the window empty).
    ImageEditor(EditorContext& context, const EditorRequest& request);

    // ProgramEditor
    qint64 programId() const override { return m_itemId; }
    void closeQuietly() override {}  // it never asks before closing

    // The program's row id; -1 until the first save.
    qint64 itemId() const { return m_itemId; }
    qint64 screenId() const { return m_screenId; }
    // The settings as the window shows them.
    ImageProgramFields fields() const;
    const ImagePicture& picture() const { return m_picture; }

public slots:
    // "加载图片": an open dialog for JPEG and bitmap files.
    void choosePicture();
    // Loads a picture file (as the format of its extension). A file that
    // is not a picture of that format is refused with a message and the
    // window keeps what it showed.
    bool loadPictureFile(const QString& path);
    // "保存节目": a new program takes the first free number of its screen
    // ("节目已满!" when there is none); a stored one is updated and keeps its
    // number. Refused while no picture is loaded. False when nothing was saved.
    bool save() override;
    // "预览": the picture, at its own size, with the display mode's effect.
    void preview();

private:
    void buildWindow();
    void load(qint64 itemId);
    void showPicture();
    void applyFit(int index);

    EditorContext& m_context;
    qint64 m_itemId = -1;
    qint64 m_screenId = -1;
    QString m_screenName;
    ImagePicture m_picture;

    QLabel* m_screenNameLabel = nullptr;     // ncard
    QLabel* m_programNumberLabel = nullptr;  // itno
    QLabel* m_format = nullptr;
    QLabel* m_savedNote = nullptr;  // what the last save stored
    QComboBox* m_displayMode = nullptr;
    QComboBox* m_exitMode = nullptr;
    QComboBox* m_speed = nullptr;
    QSpinBox* m_pageStop = nullptr;
    QSpinBox* m_lastStop = nullptr;
    QSpinBox* m_repeat = nullptr;
    QComboBox* m_fit = nullptr;
    PictureBox* m_box = nullptr;
};

}  // namespace lumivex
