/*
 * An editor window for one image program. Its fields start from the ImageProgramFields defaults; a
 * stored program is read back through readProgram and loadStoredPicture, and a new picture comes
 * from a file dialog through readPictureFile. The loaded picture and the screen and item ids are
 * shared state. Save and preview both refuse while no picture is loaded. Save writes the fields
 * and picture through saveImageProgram and then takes over the returned id, number and screen
 * name. Preview writes a file and hands the pages to the context. The fit list only changes how
 * the picture box draws.
 */
#include "media/ui/ImageEditor.h"

#include "media/ui/PictureBox.h"
#include "schedule/ui/ScheduleDialog.h"
#include "words/MediaTexts.h"
#include "words/Messages.h"
#include "store/Tables.h"
#include "ui/DialogParts.h"
#include "ui/EditorContext.h"
#include "ui/EditorParts.h"
#include "ui/EditorRegistry.h"
#include "ui/Ui.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTime>
#include <QVBoxLayout>

namespace lumivex {

using namespace dialog_parts;
using namespace editor_parts;

namespace {

// The message that both save and preview show while no picture is loaded.
QString loadFirst() {
    return messages::pick(QStringLiteral("请先加载图片"), QStringLiteral("請先載入圖片"), QStringLiteral("Load a picture first"));
}

}  // namespace

ImageEditor::ImageEditor(EditorContext& context, const EditorRequest& request)
    : m_context(context), m_itemId(-1), m_screenId(request.screenId), m_screenName(request.screenName) {
    setObjectName(QStringLiteral("Teimagef"));
    setWindowTitle(request.caption.isEmpty() ? QStringLiteral("新建图片") : request.caption);
    resize(620, 460);
    buildWindow();
    // A negative item id asks for a new program.
    if (request.itemId >= 0) {
        load(request.itemId);
    }
}

void ImageEditor::buildWindow() {
    // Default-constructed fields give the start values of the lists and spin boxes; load
    // overwrites them for a stored program.
    const ImageProgramFields defaults;
    m_screenNameLabel = screenLabel(this, m_screenId, m_screenName);
    m_programNumberLabel = numberLabel(this, m_itemId);
    m_programNumberLabel->setMinimumWidth(30);
    // Shows the JPEG caption until a picture is loaded.
    m_format = label(this, "formatLabel", pictureFormatLabel(ContentKind::JpegPicture));
    m_format->setMinimumWidth(30);

    m_displayMode = list(this, "displayMode", imageDisplayModeCaptions(), defaults.displayMode);
    m_exitMode = list(this, "exitMode", imageExitModeCaptions(), defaults.exitMode);
    m_speed = list(this, "speed", imageSpeedCaptions(), defaults.speed);
    m_pageStop = number(this, "pageStop", 0, 254, defaults.pageStop);
    m_lastStop = number(this, "lastStop", 0, 254, defaults.lastStop);
    m_repeat = number(this, "repeat", 0, 254, defaults.repeat);
    // Index 0 stretches, 1 draws at the top left and 2 centres, as applyFit maps them.
    m_fit = list(this, "fitMode", {QStringLiteral("拉伸"), QStringLiteral("平铺"), QStringLiteral("居中")}, 0);

    auto* loadButton = button(this, "loadButton", QStringLiteral("加载图片"));
    auto* preview = button(this, "previewButton", QStringLiteral("预览"));
    auto* save = button(this, "saveButton", QStringLiteral("保存节目"));
    // Image programs are not sent: the button is there, but does nothing.
    auto* send = button(this, "sendButton", QStringLiteral("发送"));
    send->setEnabled(false);
    auto* schedule = button(this, "scheduleButton", scheduleButtonText());

    m_box = new PictureBox(this);
    m_box->setObjectName(QStringLiteral("picture"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(captionRow({{label(this, "screenLabel", QStringLiteral("控制卡：")), m_screenNameLabel},
                                  {label(this, "numberLabel", QStringLiteral("编号：")), m_programNumberLabel},
                                  {label(this, "formatCaption", QStringLiteral("格式：")), m_format}}));
    layout->addLayout(fieldGrid(this, {
                                          {"displayModeLabel", "显示方式", m_displayMode, 0, 0},
                                          {"exitModeLabel", "退出方式", m_exitMode, 0, 1},
                                          {"speedLabel", "移动速度", m_speed, 0, 2},
                                          {"pageStopLabel", "页间停留", m_pageStop, 1, 0},
                                          {"lastStopLabel", "末页停留", m_lastStop, 1, 1},
                                          {"repeatLabel", "播放次数", m_repeat, 1, 2},
                                          {"fitLabel", "方式", m_fit, 2, 0},
                                      }));
    layout->addLayout(buttonRow({loadButton, preview, save, send, schedule}));
    // Saving says that it stored the program, and when.
    m_savedNote = label(this, "savedNote", QString());
    layout->addWidget(m_savedNote);
    layout->addWidget(m_box, 1);

    // A new window starts where its work starts: choosing the file.
    loadButton->setFocus();
    connect(loadButton, &QPushButton::clicked, this, &ImageEditor::choosePicture);
    connect(preview, &QPushButton::clicked, this, &ImageEditor::preview);
    connect(save, &QPushButton::clicked, this, &ImageEditor::save);
    // m_itemId is read at click time, so the schedule follows the id of the latest save.
    connect(schedule, &QPushButton::clicked, this, [this] { editProgramSchedule(this, m_context, m_itemId); });
    connect(m_fit, &QComboBox::currentIndexChanged, this, &ImageEditor::applyFit);
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut fires only while focus is in this window or its children, so each open editor
    // saves only itself.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &ImageEditor::save);
}

void ImageEditor::load(qint64 itemId) {
    const std::optional<ProgramToEdit> program = readProgram(this, m_context.store(), itemId);
    // Without a program the window stays as it was built, with item id -1.
    if (!program) {
        return;
    }
    const ItemRow& row = program->row;
    // The id and settings are taken before the picture is read, so a picture that cannot be loaded
    // still leaves the program's number and settings shown.
    m_itemId = itemId;
    showProgram(m_programNumberLabel, itemId, row.item);
    m_screenId = row.card;
    // Keeps the request's screen name when the program gives none.
    m_screenName = program->screenName.value_or(m_screenName);
    showScreen(m_screenNameLabel, m_screenId, m_screenName);

    const ImageProgramFields f = imageProgramFieldsOf(row);
    m_displayMode->setCurrentIndex(f.displayMode);
    m_exitMode->setCurrentIndex(f.exitMode);
    m_speed->setCurrentIndex(f.speed);
    m_pageStop->setValue(f.pageStop);
    m_lastStop->setValue(f.lastStop);
    m_repeat->setValue(f.repeat);

    // The picture comes back through a file of its own format in "temp",
    // which is removed again.
    const ContentKind format = pictureFormatOfFiletype(row.filetype);
    // The name combines the item id, the current time, a random value from 0 to 199 and a temp
    // serial taken anew from the context for each load.
    const QString name = storedPictureFileName(m_itemId, QDateTime::currentDateTime(),
                                               int(QRandomGenerator::global()->bounded(200)),
                                               m_context.takeTempFileSerial(), format);
    MediaFailure failure;
    std::optional<ImagePicture> picture =
        loadStoredPicture(row.content, row.filetype, m_context.tempFolder(), name, &failure);
    // The format caption follows the stored filetype even when the picture then fails to load.
    m_format->setText(pictureFormatLabel(format));
    if (!picture) {
        ui::error(this, mediaFailureText(failure));
        return;
    }
    m_picture = std::move(*picture);
    showPicture();
}

ImageProgramFields ImageEditor::fields() const {
    ImageProgramFields f;
    f.displayMode = m_displayMode->currentIndex();
    f.exitMode = m_exitMode->currentIndex();
    f.speed = m_speed->currentIndex();
    f.pageStop = m_pageStop->value();
    f.lastStop = m_lastStop->value();
    f.repeat = m_repeat->value();
    return f;
}

void ImageEditor::choosePicture() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("JPEG Image File (*.jpg *.jpeg *.JPG *.JPEG)"),
                           QStringLiteral("Bitmaps (*.bmp *.BMP)")});
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    loadPictureFile(dialog.selectedFiles().constFirst());
}

bool ImageEditor::loadPictureFile(const QString& path) {
    MediaFailure failure;
    std::optional<ImagePicture> picture = readPictureFile(path, &failure);
    if (!picture) {
        ui::error(this, mediaFailureText(failure));
        return false;
    }
    m_picture = std::move(*picture);
    // The caption follows the loaded file's format, replacing any format that came from the store.
    m_format->setText(pictureFormatLabel(m_picture.format));
    showPicture();
    return true;
}

void ImageEditor::showPicture() {
    m_box->setImage(m_picture.image);
    // Applies the fit the list shows, so a new picture is drawn the way the operator chose.
    applyFit(m_fit->currentIndex());
}

void ImageEditor::applyFit(int index) {
    static constexpr PictureBox::Fit fits[] = {PictureBox::Fit::Stretch, PictureBox::Fit::TopLeft,
                                               PictureBox::Fit::Centre};
    // An index out of range, such as -1 from an emptied list, falls back to Stretch; index 2 gives
    // Centre.
    m_box->setFit(fits[index >= 0 && index < 3 ? index : 0]);
}

bool ImageEditor::save() {
    if (m_picture.isNull()) {
        ui::information(this, loadFirst());
        return false;
    }
    // The fields are read before runSave, so the save lambda works on values rather than on the
    // widgets.
    const ImageProgramFields f = fields();
    const std::optional<SaveOutcome> saved = runSave(
        this, [&] { return saveImageProgram(m_context.store(), m_itemId, m_screenId, f, m_picture); });
    // No outcome means nothing was saved; the window keeps its id and number.
    if (!saved) {
        return false;
    }
    // After the first save the window keeps the returned id, so later saves update that row
    // instead of inserting a new one.
    m_itemId = saved->id;
    m_screenName = saved->screenName;
    showProgram(m_programNumberLabel, m_itemId, saved->number);
    showScreen(m_screenNameLabel, m_screenId, m_screenName);
    // `inserted` tells the context whether a row was added or an existing one changed.
    m_context.programSaved(m_itemId, saved->inserted);
    // For example "The program is saved as number 3 (14:05:09)", with the saved number and the
    // current time.
    m_savedNote->setText(messages::pick(QStringLiteral("节目已保存,编号 %1 (%2)"), QStringLiteral("節目已儲存,編號 %1 (%2)"),
                                        QStringLiteral("The program is saved as number %1 (%2)."))
                             .arg(saved->number)
                             .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    return true;
}

void ImageEditor::preview() {
    if (m_picture.isNull()) {
        ui::information(this, loadFirst());
        return;
    }
    MediaFailure failure;
    // The preview file goes into the context's tmp folder under a fresh serial; if it cannot be
    // written, the error is shown and no preview opens.
    const std::optional<QString> file =
        writeImagePreviewFile(m_picture, m_context.tmpFolder(), m_itemId, m_context.takeTempFileSerial(), &failure);
    if (!file) {
        ui::error(this, mediaFailureText(failure));
        return;
    }
    // The pages are built from the written file, the image in memory and the settings as the
    // window shows them.
    m_context.preview(imagePreviewPages(*file, m_picture.image, fields()));
}

}  // namespace lumivex
