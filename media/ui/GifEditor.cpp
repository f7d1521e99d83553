/*
 * A window that loads a GIF animation, lists its frames and draws the selected one, while
 * writeGifFrames writes every frame into the working folder. Its timing and decoration settings
 * only mark the window as modified. Nothing is stored or sent, so closing asks the save question
 * and then closes either way. loadFile replaces the window's animation only after a successful
 * read, and the frame list drives showFrame through its current-row signal.
 */
#include "media/ui/GifEditor.h"

#include "media/ui/PictureBox.h"
#include "words/MediaTexts.h"
#include "words/Messages.h"
#include "ui/DialogParts.h"
#include "ui/EditorContext.h"
#include "ui/EditorParts.h"
#include "ui/EditorRegistry.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace lumivex {

using namespace dialog_parts;
using namespace editor_parts;

namespace {

// Appended once to the caption by markModified.
const QString kModifiedMark = QStringLiteral("*");

// Captions of the border list; buildWindow sets each item's data to its index as text.
const QStringList& borders() {
    static const QStringList list = {QStringLiteral("无边框"),   QStringLiteral("旋转边框"),
                                     QStringLiteral("两条龙"),   QStringLiteral("固定方框"),
                                     QStringLiteral("闪烁边框"), QStringLiteral("一条长龙")};
    return list;
}

// Captions of the side-decoration list, given index data in the same way as the borders.
const QStringList& sideDecorations() {
    static const QStringList list = {QStringLiteral("无"),   QStringLiteral("旋转星星"), QStringLiteral("烟花"),
                                     QStringLiteral("下雪"), QStringLiteral("下雨"),     QStringLiteral("冒泡")};
    return list;
}

}  // namespace

GifEditor::GifEditor(EditorContext& context, const EditorRequest& request)
    : m_context(context), m_reference(request.itemId) {
    setObjectName(QStringLiteral("Tegifform"));
    m_caption = request.caption.isEmpty() ? QStringLiteral("新建动画") : request.caption;
    setWindowTitle(m_caption);
    resize(640, 480);
    buildWindow();
    // The screen label is first built empty with id -1 and is filled here from the request's
    // screen.
    showScreen(m_screenNameLabel, request.screenId, request.screenName);
}

void GifEditor::buildWindow() {
    m_screenNameLabel = screenLabel(this, -1, QString());
    auto* itno = numberLabel(this, m_reference);
    // The number label shows 0 whatever the reference is.
    itno->setText(QStringLiteral("0"));
    m_frameCount = label(this, "frameCount", QStringLiteral("0"));
    m_frameCount->setMinimumWidth(30);

    m_pageStop = number(this, "pageStop", 0, 254, 1);
    m_lastStop = number(this, "lastStop", 0, 254, 1);
    m_repeat = number(this, "repeat", 0, 254, 5);
    m_border = list(this, "border", borders(), 0);
    m_sides = list(this, "sides", sideDecorations(), 0);
    // Each entry carries its own index as text, so entry 2 has the data "2".
    for (QComboBox* c : {m_border, m_sides}) {
        for (int v = 0; v < c->count(); ++v) {
            c->setItemData(v, QString::number(v));
        }
    }

    auto* loadButton = button(this, "loadButton", QStringLiteral("加载GIF"));
    // Animations are not stored, previewed or sent: these buttons are there
    // but do nothing.
    auto* preview = button(this, "previewButton", QStringLiteral("预览"));
    auto* save = button(this, "saveButton", QStringLiteral("保存节目"));
    auto* send = button(this, "sendButton", QStringLiteral("发送"));
    for (QPushButton* b : {preview, save, send}) {
        b->setEnabled(false);
    }
    // Built so the shared button row has it, but kept hidden.
    auto* schedule = button(this, "scheduleButton", QStringLiteral("播放时段"));
    schedule->hide();

    m_frames = new QListWidget(this);
    m_frames->setObjectName(QStringLiteral("frameList"));
    m_frames->setSelectionMode(QAbstractItemView::SingleSelection);
    m_box = new PictureBox(this);
    m_box->setObjectName(QStringLiteral("picture"));
    // Stays TopLeft until a frame is picked from the list, so the first frame is drawn at its own
    // size.
    m_box->setFit(PictureBox::Fit::TopLeft);

    auto* body = new QSplitter(Qt::Horizontal, this);
    body->setChildrenCollapsible(false);
    body->addWidget(m_frames);
    body->addWidget(m_box);
    body->setStretchFactor(1, 1);
    body->setSizes({120, 480});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(captionRow({{label(this, "screenLabel", QStringLiteral("控制卡：")), m_screenNameLabel},
                                  {label(this, "numberLabel", QStringLiteral("编号：")), itno},
                                  {label(this, "frameCountLabel", QStringLiteral("总帧数：")), m_frameCount}}));
    layout->addLayout(fieldGrid(this, {
                                          {"pageStopLabel", "页间停留", m_pageStop, 0, 0},
                                          {"lastStopLabel", "末页停留", m_lastStop, 0, 1},
                                          {"repeatLabel", "播放次数", m_repeat, 0, 2},
                                          {"borderLabel", "边框", m_border, 1, 0},
                                          {"sidesLabel", "两边装饰", m_sides, 1, 1},
                                      }));
    layout->addLayout(buttonRow({loadButton, preview, save, send, schedule}));
    layout->addWidget(body, 1);

    // A new window starts where its work starts: choosing the file.
    loadButton->setFocus();
    connect(loadButton, &QPushButton::clicked, this, &GifEditor::chooseFile);
    connect(m_frames, &QListWidget::currentRowChanged, this, &GifEditor::showFrame);
    // Only the three spin boxes mark the window modified; the two lists and loading a file do not.
    for (QSpinBox* s : {m_pageStop, m_lastStop, m_repeat}) {
        connect(s, &QSpinBox::valueChanged, this, &GifEditor::markModified);
    }
}

void GifEditor::chooseFile() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("GIF Image (*.gif)"));
    // A cancelled dialog or an empty selection leaves the window unchanged.
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    loadFile(dialog.selectedFiles().constFirst());
}

bool GifEditor::loadFile(const QString& path) {
    MediaFailure failure;
    std::optional<GifAnimation> animation;
    {
        // The wait cursor is set and restored around the read alone, so it is already gone when
        // the error message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        animation = readGifAnimation(path, &failure);
        QApplication::restoreOverrideCursor();
    }
    // After a failed read m_animation is untouched, so the window keeps the animation it had.
    if (!animation) {
        ui::error(this, mediaFailureText(failure));
        return false;
    }
    m_animation = std::move(*animation);
    m_box->setFit(PictureBox::Fit::TopLeft);
    m_box->setImage(m_animation.frames.constFirst());
    m_frameCount->setText(QString::number(m_animation.frameCount()));
    {
        // Signals stay blocked while the list is refilled, so clearing it and adding rows never
        // call showFrame on a half-built list.
        const QSignalBlocker quiet(m_frames);
        m_frames->clear();
        for (int k = 1; k <= m_animation.frameCount(); ++k) {
            // Entries are numbered from 1: entry k stands for m_animation.frames[k - 1].
            m_frames->addItem(gifFrameEntry(k));
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int written = writeGifFrames(m_animation, m_context.tempFolder(), m_reference, &failure);
    QApplication::restoreOverrideCursor();
    // If fewer frames are written than were read, an error is shown, but the animation stays
    // loaded and true is still returned.
    if (written < m_animation.frameCount()) {
        ui::error(this, messages::pick(QStringLiteral("GIF帧无法写入"), QStringLiteral("GIF幀無法寫入"),
                                       QStringLiteral("The GIF frames cannot be written")) +
                            QLatin1Char('\n') + mediaFailureText(failure));
    }
    return true;
}

void GifEditor::showFrame(int index) {
    // Rejects -1, which the list sends when it has no current row, and any row beyond the frames.
    if (index < 0 || index >= m_animation.frameCount()) {
        return;
    }
    // A chosen frame is stretched, unlike the first frame, which loadFile draws at its own size.
    m_box->setFit(PictureBox::Fit::Stretch);
    m_box->setImage(m_animation.frames[index]);
}

void GifEditor::markModified() {
    // Marks only once, so the caption gets a single trailing mark however many edits follow.
    if (m_modified) {
        return;
    }
    m_modified = true;
    m_caption += kModifiedMark;
    setCaption(this, m_caption);
}

void GifEditor::closeEvent(QCloseEvent* event) {
    if (!m_modified) {
        event->accept();
        return;
    }
    // Animations are not stored: saving has nothing to keep, so "yes" and
    // "no" both close.
    if (ui::closeAfterAsking(this, saveQuestion(m_context.texts().LanguageSetting), [] { return true; })) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace lumivex
