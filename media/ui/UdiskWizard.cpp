/*
 * A non-modal five-page wizard that gathers a screen's card settings and writes them, with the
 * compiled programs, into a program file on a removable drive. The constructor builds the pages,
 * which fill the member widget pointers that the later connections use, then reads the choice
 * lists from the store and shows default settings; that read can throw StoreError. openFor loads
 * one screen's row, refills the lists and texts in the current language, lays the row's values
 * over the shown settings and lists the screen's programs. showSettings writes an UdiskSettings
 * into the widgets and settings() reads them back, so exportUdisk always builds from what is on
 * screen. Export compiles the checked programs, builds the file, saves a local copy in the data
 * folder, marks the screen's ledger as unknown and copies the file to the chosen drive.
 */
#include "media/ui/UdiskWizard.h"

#include "content/Compilers.h"
#include "link/Choices.h"
#include "link/Protocol.h"
#include "store/AppSettings.h"
#include "store/FileIo.h"
#include "store/Store.h"
#include "store/Tables.h"
#include "ui/Commands.h"
#include "ui/DialogParts.h"
#include "ui/InterfaceTexts.h"
#include "ui/Ui.h"
#include "words/StoreTexts.h"
#include "words/ContentTexts.h"
#include "words/ChoiceTexts.h"
#include "words/MediaTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lumivex {

namespace {

using dialog_parts::button;
using dialog_parts::named;

// A list given entries starts on the first; an empty one starts with no choice, as the lists
// filled later from the store do.
QComboBox* list(QWidget* parent, const char* name, const QStringList& entries = {}) {
    return dialog_parts::list(parent, name, entries, entries.isEmpty() ? -1 : 0);
}

QSpinBox* spin(QWidget* parent, const char* name, int min, int max, int value) {
    return dialog_parts::number(parent, name, min, max, value);
}

QTimeEdit* timeEdit(QWidget* parent, const char* name, QTime value) {
    auto* t = named(new QTimeEdit(value, parent), name);
    ui::typeableTimeField(t);
    // Hours and minutes on a 24-hour clock, with no seconds.
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

// A level bar 1 .. 250 with its value in a label beside it.
QSlider* levelBar(QWidget* parent, const char* name, int value, QLabel** label) {
    // The bar's range 1 to 250 is what the card's brightness levels take in this dialog.
    auto* bar = named(new QSlider(Qt::Horizontal, parent), name);
    bar->setRange(1, 250);
    bar->setValue(value);
    bar->setMinimumWidth(160);
    *label = new QLabel(QString::number(value), parent);
    (*label)->setObjectName(QString::fromUtf8(name) + QStringLiteral("Label"));
    (*label)->setMinimumWidth(QFontMetrics((*label)->font()).horizontalAdvance(QStringLiteral("2500")));
    QLabel* shown = *label;
    // The label is the connection's context, so the connection ends with the label.
    QObject::connect(bar, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(QString::number(v)); });
    return bar;
}

// The "更新原配置" box above the controls it governs.
QCheckBox* updateBox(QWidget* parent, const char* name) {
    return named(new QCheckBox(QStringLiteral("更新原配置"), parent), name);
}

char codeOf(const QComboBox* box, char fallback) { return char(dialog_parts::codeOf(box, fallback)); }

// Finds the item whose data is the one-character string of the code; a code the list lacks leaves
// the current choice as it is.
void chooseCode(QComboBox* box, char code) {
    const int i = box->findData(QString(QLatin1Char(code)));
    if (i >= 0) {
        box->setCurrentIndex(i);
    }
}


// The wizard's own texts in the other two languages, found by their
// Simplified Chinese wording. The effect, colour and scan-mode lists come
// from the store in the run's language already.
struct WizardText {
    // The key: it must equal, character for character, the literal used when the widget was built,
    // since lookup is by exact text.
    const char* simplified;
    const char* traditional;
    const char* english;
};
// Covers the fixed texts of all five pages, the buttons and the window title; texts from the store
// are not in it.
const WizardText kWizardTexts[] = {
    {"U盘节目文件生成向导", "USB隨身碟節目檔案產生精靈", "U-disk program file wizard"},
    {"参数配置", "參數設定", "Screen parameters"},
    {"亮度配置", "亮度設定", "Brightness"},
    {"自动关机设置", "自動關機設定", "Automatic power off"},
    {"时间设置", "時間設定", "Clock"},
    {"节目配置", "節目設定", "Programs"},
    {"上一步", "上一步", "< Back"},
    {"下一步", "下一步", "Next >"},
    {"关闭", "關閉", "Close"},
    {"必选参数", "必選參數", "Required"},
    {"宽度", "寬度", "Width"},
    {"高度", "高度", "Height"},
    {"色彩", "色彩", "Colours"},
    {"单红色", "單紅色", "Red only"},
    {"双色", "雙色", "Two colours"},
    {"可选参数", "可選參數", "Optional"},
    {"更新原配置", "更新原設定", "Update the card's setting"},
    {"OE低有效", "OE低有效", "OE active low"},
    {"OE高有效", "OE高有效", "OE active high"},
    {"数据反向", "資料反向", "Data inverted"},
    {"数据8点镜像", "資料8點鏡像", "Data mirrored in 8 pixels"},
    {"138译码(常规模组都有138)", "138解碼(常規模組都有138)", "138 decoder (usual modules have one)"},
    {"扫描", "掃描", "Scan"},
    {"全局速度设置", "全域速度設定", "Global speeds"},
    {"显示速度", "顯示速度", "Entry speed"},
    {"停留时间", "停留時間", "Stay"},
    {"退出速度", "退出速度", "Exit speed"},
    {"旋转边框速度", "旋轉邊框速度", "Border speed"},
    {"单双线速度", "單雙線速度", "Line speed"},
    {"注意: 控制卡读取U盘文件成功后, 屏的宽度、高度和色彩将改为本页所示的值",
     "注意: 控制卡讀取USB隨身碟檔案成功後, 屏的寬度、高度和色彩將改為本頁所示的值",
     "Note: once the card has read the file, the screen's width, height and colours are the ones on this page"},
    {"固定亮度", "固定亮度", "Fixed"},
    {"自动亮度", "自動亮度", "By the light sensor"},
    {"按时段亮度", "按時段亮度", "By period"},
    {"(只有带有光敏电阻才选择自动亮度)", "(只有帶有光敏電阻才選擇自動亮度)", "(only for a card with a light sensor)"},
    {"不自动关机", "不自動關機", "No automatic power off"},
    {"自动关机", "自動關機", "Automatic power off"},
    {"第一组", "第一組", "First group"},
    {"第二组", "第二組", "Second group"},
    {"开机时间", "開機時間", "On at"},
    {"关机时间", "關機時間", "Off at"},
    {"（自动关机1分钟左右检测一次，因此可能稍有误差）", "（自動關機1分鐘左右檢測一次，因此可能稍有誤差）",
     "(the card looks about once a minute, so it may be a little late)"},
    {"显示时间", "顯示時間", "Show the time"},
    {"不显示时间", "不顯示時間", "Do not show the time"},
    {"单行居中", "單行置中", "One line, centred"},
    {"双行居中", "雙行置中", "Two lines, centred"},
    {"显示", "顯示", "Show"},
    {"格式", "格式", "Format"},
    {"显示方式", "顯示方式", "Entry"},
    {"边框", "邊框", "Border"},
    {"退出方式", "退出方式", "Exit"},
    {"颜色", "顏色", "Colour"},
    {"速度", "速度", "Speed"},
    {"重复次数", "重複次數", "Repeat"},
    {"全选", "全選", "All"},
    {"全不选", "全不選", "None"},
    {"U盘", "USB隨身碟", "U-disk"},
    {"检测U盘", "檢測USB隨身碟", "Find U-disks"},
    {"发送到U盘", "傳送到USB隨身碟", "Write to the U-disk"},
};

// A wizard text in the language (1, 2, 3); a text the table lacks stays.
QString wizardText(const QString& simplified, int language) {
    // Language 1, and any value other than 2 or 3, keeps the Simplified text.
    if (language != 2 && language != 3) {
        return simplified;
    }
    for (const WizardText& t : kWizardTexts) {
        if (simplified == QString::fromUtf8(t.simplified)) {
            return QString::fromUtf8(language == 3 ? t.english : t.traditional);
        }
    }
    // The period boxes are named at run time as 时段 plus a number, so they are matched by prefix:
    // 时段3 becomes "Period 3" in English and 時段3 in Traditional; mid(2) drops the two prefix
    // characters.
    QString periodic = simplified;
    if (periodic.startsWith(QStringLiteral("时段"))) {
        return (language == 3 ? QStringLiteral("Period ") : QStringLiteral("時段")) + periodic.mid(2);
    }
    return simplified;
}

// In the order the pages are added in the constructor; pageIndex() indexes it directly.
const char* const kPageTitles[UdiskWizard::kPageCount] = {"参数配置", "亮度配置", "自动关机设置", "时间设置",
                                                           "节目配置"};

}  // namespace

UdiskWizard::UdiskWizard(Services services, QWidget* parent) : QDialog(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("Tudiskf"));
    setWindowTitle(QStringLiteral("U盘节目文件生成向导"));
    setModal(false);
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    m_pageTitle = named(new QLabel(this), "pageTitle");
    QFont titleFont = m_pageTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_pageTitle->setFont(titleFont);
    layout->addWidget(m_pageTitle);

    // The page order must match kPageTitles and the page indices used by goToPage.
    pages = named(new QStackedWidget(this), "pages");
    pages->addWidget(buildParametersPage());
    pages->addWidget(buildBrightnessPage());
    pages->addWidget(buildPowerPage());
    pages->addWidget(buildClockPage());
    pages->addWidget(buildProgramsPage());
    layout->addWidget(pages, 1);

    prevButton = button(this, "prevButton", QStringLiteral("上一步"));
    nextButton = button(this, "nextButton", QStringLiteral("下一步"));
    closeButton = button(this, "closeButton", QStringLiteral("关闭"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(prevButton);
    row->addWidget(nextButton);
    row->addSpacing(16);
    row->addWidget(closeButton);
    layout->addLayout(row);

    // goToPage clamps, so stepping back from the first page or on from the last stays put.
    connect(prevButton, &QPushButton::clicked, this, [this] { goToPage(pageIndex() - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { goToPage(pageIndex() + 1); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // Every box and mode button that governs others re-runs updateEnabling; a radio toggle fires
    // for both the button turned off and the one turned on.
    for (QCheckBox* box : {updateParams, updateSpeeds, updateBrightness, updatePower, updateClock}) {
        connect(box, &QCheckBox::toggled, this, &UdiskWizard::updateEnabling);
    }
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{fixedBrightness, autoBrightness,
                                                                      periodBrightness, noPowerOff, autoPowerOff}) {
        connect(b, &QAbstractButton::toggled, this, &UdiskWizard::updateEnabling);
    }
    for (QCheckBox* box : periodBoxes) connect(box, &QCheckBox::toggled, this, &UdiskWizard::updateEnabling);
    for (QCheckBox* box : groupBoxes) connect(box, &QCheckBox::toggled, this, &UdiskWizard::updateEnabling);

    // Read after the pages exist, because fillLists and showSettings write into their widgets; a
    // StoreError here leaves the wizard unbuilt.
    const UdiskChoiceLists lists = UdiskChoiceLists::read(m_services.store);
    fillLists(lists);
    showSettings(udiskDefaultSettings(lists));
    goToPage(0);
}

// ---------------------------------------------------------------- pages

QWidget* UdiskWizard::buildParametersPage() {
    auto* page = named(new QWidget, "parametersPage");
    auto* layout = new QVBoxLayout(page);

    auto* required = named(new QGroupBox(QStringLiteral("必选参数"), page), "requiredGroup");
    auto* requiredForm = new QHBoxLayout(required);
    // Width and height are read-only: only showScreenRow sets them, from the screen's row.
    widthBox = spin(required, "widthBox", 16, 2032, 64);
    widthBox->setSingleStep(16);
    heightBox = spin(required, "heightBox", 16, 512, 32);
    heightBox->setSingleStep(8);
    for (QSpinBox* s : {widthBox, heightBox}) {
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    // The colour list is shown but disabled; its two items carry no codes, and its index is the
    // colour value.
    colorList = list(required, "colorList", {QStringLiteral("单红色"), QStringLiteral("双色")});
    colorList->setEnabled(false);
    requiredForm->addWidget(new QLabel(QStringLiteral("宽度"), required));
    requiredForm->addWidget(widthBox);
    requiredForm->addWidget(new QLabel(QStringLiteral("高度"), required));
    requiredForm->addWidget(heightBox);
    requiredForm->addWidget(new QLabel(QStringLiteral("色彩"), required));
    requiredForm->addWidget(colorList);
    requiredForm->addStretch();
    layout->addWidget(required);

    auto* optional = named(new QGroupBox(QStringLiteral("可选参数"), page), "optionalGroup");
    auto* optionalLayout = new QVBoxLayout(optional);
    updateParams = updateBox(optional, "updateParams");
    optionalLayout->addWidget(updateParams);
    auto* params = named(new QWidget(optional), "paramsPanel");
    auto* grid = new QGridLayout(params);
    grid->setContentsMargins(0, 0, 0, 0);
    oeList = list(params, "oeList", {QStringLiteral("OE低有效"), QStringLiteral("OE高有效")});
    // The scan list's index maps to the card's scan value through scanModeValue and back through
    // scanModeIndexForValue.
    scanList = list(params, "scanList", scanModeCaptions());
    reverseBox = named(new QCheckBox(QStringLiteral("数据反向"), params), "reverseBox");
    mirrorBox = named(new QCheckBox(QStringLiteral("数据8点镜像"), params), "mirrorBox");
    use138Box = named(new QCheckBox(QStringLiteral("138译码(常规模组都有138)"), params), "use138Box");
    grid->addWidget(new QLabel(QStringLiteral("OE"), params), 0, 0);
    grid->addWidget(oeList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("扫描"), params), 0, 2);
    grid->addWidget(scanList, 0, 3);
    grid->addWidget(reverseBox, 1, 0, 1, 2);
    grid->addWidget(mirrorBox, 1, 2, 1, 2);
    grid->addWidget(use138Box, 2, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    optionalLayout->addWidget(params);
    // m_governed holds the panels in the same order as the update boxes in updateEnabling:
    // parameters, speeds, brightness, power, clock.
    m_governed[0] = params;
    layout->addWidget(optional);

    auto* speeds = named(new QGroupBox(QStringLiteral("全局速度设置"), page), "speedGroup");
    auto* speedLayout = new QVBoxLayout(speeds);
    updateSpeeds = updateBox(speeds, "updateSpeeds");
    speedLayout->addWidget(updateSpeeds);
    auto* speedPanel = named(new QWidget(speeds), "speedPanel");
    auto* speedGrid = new QGridLayout(speedPanel);
    speedGrid->setContentsMargins(0, 0, 0, 0);
    const char* speedNames[] = {"speed1", "speed2", "speed3", "speed4", "speed5"};
    const QString speedCaptions[] = {QStringLiteral("显示速度"), QStringLiteral("停留时间"), QStringLiteral("退出速度"),
                                     QStringLiteral("旋转边框速度"), QStringLiteral("单双线速度")};
    const int speedDefaults[] = {1, 1, 1, 5, 3};
    // Three pairs a row: i / 3 gives the row and (i % 3) * 2 the column, so the fourth speed
    // starts row 1 at column 0.
    for (int i = 0; i < 5; ++i) {
        speedBoxes[std::size_t(i)] = spin(speedPanel, speedNames[i], 1, 30, speedDefaults[i]);
        speedGrid->addWidget(new QLabel(speedCaptions[i], speedPanel), i / 3, (i % 3) * 2);
        speedGrid->addWidget(speedBoxes[std::size_t(i)], i / 3, (i % 3) * 2 + 1);
    }
    speedGrid->setColumnStretch(6, 1);
    speedLayout->addWidget(speedPanel);
    m_governed[1] = speedPanel;
    layout->addWidget(speeds);

    auto* note = named(new QLabel(QStringLiteral("注意: 控制卡读取U盘文件成功后, 屏的宽度、高度和色彩将改为本页所示的值"), page),
                       "parametersNote");
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget* UdiskWizard::buildBrightnessPage() {
    auto* page = named(new QWidget, "brightnessPage");
    auto* layout = new QVBoxLayout(page);
    updateBrightness = updateBox(page, "updateBrightness");
    layout->addWidget(updateBrightness);
    auto* panel = named(new QWidget(page), "brightnessPanel");
    m_governed[2] = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    // The group keeps the three modes exclusive; fixed brightness is the starting mode.
    auto* group = new QButtonGroup(panel);
    fixedBrightness = named(new QRadioButton(QStringLiteral("固定亮度"), panel), "fixedBrightness");
    autoBrightness = named(new QRadioButton(QStringLiteral("自动亮度"), panel), "autoBrightness");
    periodBrightness = named(new QRadioButton(QStringLiteral("按时段亮度"), panel), "periodBrightness");
    for (QRadioButton* r : {fixedBrightness, autoBrightness, periodBrightness}) group->addButton(r);
    fixedBrightness->setChecked(true);

    auto* fixedRow = new QHBoxLayout;
    fixedRow->addWidget(fixedBrightness);
    fixedLevel = levelBar(panel, "fixedLevel", 232, &fixedLevelLabel);
    fixedRow->addWidget(fixedLevel);
    fixedRow->addWidget(fixedLevelLabel);
    fixedRow->addStretch();
    panelLayout->addLayout(fixedRow);
    panelLayout->addWidget(autoBrightness);
    panelLayout->addWidget(periodBrightness);

    // The period rows are enabled only under brightness by period, and each row's time and level
    // only while its box is checked.
    m_periodPanel = named(new QWidget(panel), "periodPanel");
    auto* grid = new QGridLayout(m_periodPanel);
    grid->setContentsMargins(24, 0, 0, 0);
    const char* boxNames[] = {"period1", "period2", "period3", "period4"};
    const char* timeNames[] = {"periodTime1", "periodTime2", "periodTime3", "periodTime4"};
    const char* levelNames[] = {"periodLevel1", "periodLevel2", "periodLevel3", "periodLevel4"};
    for (int k = 0; k < 4; ++k) {
        const auto i = std::size_t(k);
        // These names are not in kWizardTexts; wizardText translates them by their prefix.
        periodBoxes[i] = named(new QCheckBox(QStringLiteral("时段%1").arg(k + 1), m_periodPanel), boxNames[k]);
        periodTimes[i] = timeEdit(m_periodPanel, timeNames[k], QTime(0, 0));
        periodLevels[i] = levelBar(m_periodPanel, levelNames[k], 1, &periodLevelLabels[i]);
        grid->addWidget(periodBoxes[i], k, 0);
        grid->addWidget(periodTimes[i], k, 1);
        grid->addWidget(periodLevels[i], k, 2);
        grid->addWidget(periodLevelLabels[i], k, 3);
    }
    grid->setColumnStretch(4, 1);
    panelLayout->addWidget(m_periodPanel);
    auto* note = new QLabel(QStringLiteral("(只有带有光敏电阻才选择自动亮度)"), panel);
    panelLayout->addWidget(note);
    layout->addWidget(panel);
    layout->addStretch();
    return page;
}

QWidget* UdiskWizard::buildPowerPage() {
    auto* page = named(new QWidget, "powerPage");
    auto* layout = new QVBoxLayout(page);
    updatePower = updateBox(page, "updatePower");
    layout->addWidget(updatePower);
    auto* panel = named(new QWidget(page), "powerModePanel");
    m_governed[3] = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QButtonGroup(panel);
    noPowerOff = named(new QRadioButton(QStringLiteral("不自动关机"), panel), "noPowerOff");
    autoPowerOff = named(new QRadioButton(QStringLiteral("自动关机"), panel), "autoPowerOff");
    modes->addButton(noPowerOff);
    modes->addButton(autoPowerOff);
    noPowerOff->setChecked(true);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(noPowerOff);
    modeRow->addWidget(autoPowerOff);
    modeRow->addStretch();
    panelLayout->addLayout(modeRow);

    // The two groups are enabled only with automatic power off, and each group's times only while
    // its box is checked.
    m_powerPanel = named(new QWidget(panel), "powerPanel");
    auto* groups = new QHBoxLayout(m_powerPanel);
    groups->setContentsMargins(0, 0, 0, 0);
    const QString titles[] = {QStringLiteral("第一组"), QStringLiteral("第二组")};
    const char* boxNames[] = {"group1", "group2"};
    const char* onNames[] = {"group1On", "group2On"};
    const char* offNames[] = {"group1Off", "group2Off"};
    // The starting groups: on 08:00 to 12:00 and 14:00 to 22:00.
    const QTime on[] = {QTime(8, 0), QTime(14, 0)};
    const QTime off[] = {QTime(12, 0), QTime(22, 0)};
    for (int g = 0; g < 2; ++g) {
        const auto i = std::size_t(g);
        auto* box = new QGroupBox(m_powerPanel);
        auto* form = new QFormLayout(box);
        groupBoxes[i] = named(new QCheckBox(titles[g], box), boxNames[g]);
        groupOn[i] = timeEdit(box, onNames[g], on[g]);
        groupOff[i] = timeEdit(box, offNames[g], off[g]);
        form->addRow(groupBoxes[i]);
        form->addRow(QStringLiteral("开机时间"), groupOn[i]);
        form->addRow(QStringLiteral("关机时间"), groupOff[i]);
        groups->addWidget(box);
    }
    groups->addStretch();
    panelLayout->addWidget(m_powerPanel);
    panelLayout->addWidget(new QLabel(QStringLiteral("（自动关机1分钟左右检测一次，因此可能稍有误差）"), panel));
    layout->addWidget(panel);
    layout->addStretch();
    return page;
}

QWidget* UdiskWizard::buildClockPage() {
    auto* page = named(new QWidget, "clockPage");
    auto* layout = new QVBoxLayout(page);
    updateClock = updateBox(page, "updateClock");
    layout->addWidget(updateClock);
    auto* panel = named(new QWidget(page), "clockPanel");
    m_governed[4] = panel;
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    showList = list(panel, "showList", {QStringLiteral("显示时间"), QStringLiteral("不显示时间")});
    // Until the operator chooses, the card shows its clock.
    showList->setPlaceholderText(QStringLiteral("显示时间"));
    // With no index the placeholder shows; settings() reads every index but 1 as shown, so no
    // choice means the clock is shown.
    showList->setCurrentIndex(-1);
    formatList = list(panel, "formatList", {QStringLiteral("单行居中"), QStringLiteral("双行居中")});
    // The format items carry the codes read by codeOf; showSettings picks by the same codes.
    formatList->setItemData(0, QStringLiteral("1"));
    formatList->setItemData(1, QStringLiteral("2"));
    // Entry, exit, border and colour start empty and are filled by fillLists from the store.
    entryList = list(panel, "entryList");
    exitList = list(panel, "exitList");
    borderList = list(panel, "borderList");
    clockColorList = list(panel, "clockColorList");
    clockSpeed = spin(panel, "clockSpeed", 1, 9, 5);
    clockStay = spin(panel, "clockStay", 0, 9, 3);
    clockRepeat = spin(panel, "clockRepeat", 1, 9, 1);
    form->addRow(QStringLiteral("显示"), showList);
    form->addRow(QStringLiteral("格式"), formatList);
    form->addRow(QStringLiteral("显示方式"), entryList);
    form->addRow(QStringLiteral("边框"), borderList);
    form->addRow(QStringLiteral("退出方式"), exitList);
    form->addRow(QStringLiteral("颜色"), clockColorList);
    form->addRow(QStringLiteral("速度"), clockSpeed);
    form->addRow(QStringLiteral("停留时间"), clockStay);
    form->addRow(QStringLiteral("重复次数"), clockRepeat);
    layout->addWidget(panel);
    layout->addStretch();
    return page;
}

QWidget* UdiskWizard::buildProgramsPage() {
    auto* page = named(new QWidget, "programsPage");
    auto* layout = new QVBoxLayout(page);
    programList = named(new QListWidget(page), "programList");
    layout->addWidget(programList, 1);
    checkAllButton = button(page, "checkAll", QStringLiteral("全选"));
    checkNoneButton = button(page, "checkNone", QStringLiteral("全不选"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(checkAllButton);
    checks->addWidget(checkNoneButton);
    checks->addStretch();
    layout->addLayout(checks);

    driveList = list(page, "driveList");
    detectButton = button(page, "detectButton", QStringLiteral("检测U盘"));
    exportButton = button(page, "exportButton", QStringLiteral("发送到U盘"));
    auto* drives = new QHBoxLayout;
    drives->addWidget(new QLabel(QStringLiteral("U盘"), page));
    drives->addWidget(driveList, 1);
    drives->addWidget(detectButton);
    layout->addLayout(drives);
    auto* send = new QHBoxLayout;
    send->addStretch();
    send->addWidget(exportButton);
    layout->addLayout(send);

    connect(checkAllButton, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(checkNoneButton, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(detectButton, &QPushButton::clicked, this, &UdiskWizard::refreshDrives);
    // A store error during export ends in a message box and does not leave the slot.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        try {
            exportUdisk();
        } catch (const StoreError& e) {
            ui::error(this, storeErrorText(e));
        }
    });
    return page;
}

// ---------------------------------------------------------------- state

void UdiskWizard::fillLists(const UdiskChoiceLists& lists) {
    dialog_parts::fillCodes(entryList, lists.entries);
    dialog_parts::fillCodes(exitList, lists.exits);
    dialog_parts::fillCodes(borderList, lists.borders);
    // The colour choice survives the refill; the clamp turns the first fill's -1 into 0 and keeps
    // the index within the three colours.
    const int colour = clockColorList->currentIndex();
    clockColorList->clear();
    clockColorList->addItems(colourCaptions(lists.languageSetting));
    clockColorList->setCurrentIndex(std::clamp(colour, 0, 2));
}

void UdiskWizard::showSettings(const UdiskSettings& s) {
    updateParams->setChecked(s.updateParams);
    oeList->setCurrentIndex(s.params.oeIndex);
    // A scan value with no listed mode shows the first mode.
    scanList->setCurrentIndex(std::max(0, scanModeIndexForValue(s.params.scanValue)));
    reverseBox->setChecked(s.params.dataReverse);
    mirrorBox->setChecked(s.params.mirror);
    use138Box->setChecked(s.params.use138);

    updateSpeeds->setChecked(s.updateSpeeds);
    for (std::size_t i = 0; i < 5; ++i) speedBoxes[i]->setValue(s.speeds.levels[i]);

    updateBrightness->setChecked(s.updateBrightness);
    switch (s.brightness.mode) {
    case BrightnessSchedule::Mode::Fixed: fixedBrightness->setChecked(true); break;
    case BrightnessSchedule::Mode::Automatic: autoBrightness->setChecked(true); break;
    case BrightnessSchedule::Mode::ByPeriod: periodBrightness->setChecked(true); break;
    }
    fixedLevel->setValue(s.brightness.level);
    for (std::size_t k = 0; k < 4; ++k) {
        const ScheduleEntry& e = s.brightness.periods[k];
        periodBoxes[k]->setChecked(e.used);
        periodTimes[k]->setTime(QTime(e.hour, e.minute));
        periodLevels[k]->setValue(e.level);
    }

    updatePower->setChecked(s.updatePower);
    (s.power.automatic ? autoPowerOff : noPowerOff)->setChecked(true);
    for (std::size_t g = 0; g < 2; ++g) {
        const PowerSchedule::Group& group = s.power.groups[g];
        groupBoxes[g]->setChecked(group.enabled);
        groupOn[g]->setTime(QTime(group.onHour, group.onMinute));
        groupOff[g]->setTime(QTime(group.offHour, group.offMinute));
    }

    updateClock->setChecked(s.updateClock);
    // A shown clock leaves the list as it is, possibly on its placeholder; only a hidden clock
    // picks the second item.
    if (!s.clock.shown) {
        showList->setCurrentIndex(1);
    }
    // Any format code other than '1' shows as two lines.
    formatList->setCurrentIndex(s.clock.format == '1' ? 0 : 1);
    chooseCode(entryList, s.clock.entry);
    chooseCode(exitList, s.clock.exit);
    chooseCode(borderList, s.clock.border);
    clockColorList->setCurrentIndex(std::clamp(s.clock.colorIndex, 0, 2));
    clockSpeed->setValue(s.clock.speed);
    clockStay->setValue(s.clock.stay);
    clockRepeat->setValue(s.clock.repeat);
    // Called even though toggles also call it, because a box whose state did not change sends no
    // toggled signal.
    updateEnabling();
}

UdiskSettings UdiskWizard::settings() const {
    UdiskSettings s;
    s.updateParams = updateParams->isChecked();
    s.params.width = widthBox->value();
    s.params.height = heightBox->value();
    s.params.colorIndex = colorList->currentIndex();
    // No OE choice is read as the first, active low.
    s.params.oeIndex = std::max(0, oeList->currentIndex());
    s.params.scanValue = scanModeValue(scanList->currentIndex());
    s.params.dataReverse = reverseBox->isChecked();
    s.params.mirror = mirrorBox->isChecked();
    s.params.use138 = use138Box->isChecked();

    s.updateSpeeds = updateSpeeds->isChecked();
    for (std::size_t i = 0; i < 5; ++i) s.speeds.levels[i] = speedBoxes[i]->value();

    s.updateBrightness = updateBrightness->isChecked();
    // By period wins over automatic, and fixed is the fallback when neither is checked.
    s.brightness.mode = periodBrightness->isChecked() ? BrightnessSchedule::Mode::ByPeriod
                        : autoBrightness->isChecked() ? BrightnessSchedule::Mode::Automatic
                                                      : BrightnessSchedule::Mode::Fixed;
    s.brightness.level = fixedLevel->value();
    for (std::size_t k = 0; k < 4; ++k) {
        const QTime t = periodTimes[k]->time();
        s.brightness.periods[k] = {periodBoxes[k]->isChecked(), t.hour(), t.minute(), periodLevels[k]->value()};
    }

    s.updatePower = updatePower->isChecked();
    s.power.automatic = autoPowerOff->isChecked();
    for (std::size_t g = 0; g < 2; ++g) {
        const QTime on = groupOn[g]->time();
        const QTime off = groupOff[g]->time();
        s.power.groups[g] = {groupBoxes[g]->isChecked(), on.hour(), on.minute(), off.hour(), off.minute()};
    }

    s.updateClock = updateClock->isChecked();
    s.clock.shown = showList->currentIndex() != 1;
    // The fallback codes apply when a list has no current item, as before its first fill.
    s.clock.format = codeOf(formatList, '2');
    s.clock.entry = codeOf(entryList, '0');
    s.clock.exit = codeOf(exitList, '0');
    s.clock.border = codeOf(borderList, '0');
    s.clock.colorIndex = std::max(0, clockColorList->currentIndex());
    s.clock.speed = clockSpeed->value();
    s.clock.stay = clockStay->value();
    s.clock.repeat = clockRepeat->value();
    return s;
}

void UdiskWizard::showScreenRow(const CardRow& row) {
    // The row's size and colour are set first so that settings() below carries them into the copy
    // that applyScreenRow then changes with the row's values and the current time.
    widthBox->setValue(row.width);
    heightBox->setValue(row.height);
    // The colour list has two items, so the row's value is clamped to 0 or 1.
    colorList->setCurrentIndex(std::clamp(row.color, 0, 1));
    UdiskSettings s = settings();
    applyScreenRow(s, row, QTime::currentTime());
    showSettings(s);
}

void UdiskWizard::updateEnabling() {
    const QCheckBox* boxes[] = {updateParams, updateSpeeds, updateBrightness, updatePower, updateClock};
    // Five governed panels, each enabled exactly while its update box is checked; unchecking
    // "更新原配置" on the clock page greys the whole clock form.
    for (std::size_t i = 0; i < m_governed.size(); ++i) {
        m_governed[i]->setEnabled(boxes[i]->isChecked());
    }
    m_periodPanel->setEnabled(periodBrightness->isChecked());
    for (std::size_t k = 0; k < 4; ++k) {
        const bool on = periodBoxes[k]->isChecked();
        periodTimes[k]->setEnabled(on);
        periodLevels[k]->setEnabled(on);
        periodLevelLabels[k]->setEnabled(on);
    }
    m_powerPanel->setEnabled(autoPowerOff->isChecked());
    for (std::size_t g = 0; g < 2; ++g) {
        const bool on = groupBoxes[g]->isChecked();
        groupOn[g]->setEnabled(on);
        groupOff[g]->setEnabled(on);
    }
}

void UdiskWizard::openFor(qint64 screenId) {
    const std::optional<CardRow> row = screens::byId(m_services.store, screenId);
    // An id with no row does nothing, and the wizard keeps whatever it showed before.
    if (!row) {
        return;
    }
    m_screenId = screenId;
    emit m_services.commands.screenParametersTargetRequested(screenId);

    // The lists and texts follow the language chosen since the last opening.
    fillLists(UdiskChoiceLists::read(m_services.store));
    applyLanguage(m_services.texts.LanguageSetting);
    showScreenRow(*row);

    programList->clear();
    for (const UdiskProgramEntry& e : udiskProgramEntries(m_services.store, screenId, m_services.texts.FrameSuffixText)) {
        auto* item = new QListWidgetItem(e.label, programList);
        // The program id rides on each item and checkedPrograms reads it back; every program
        // starts checked.
        item->setData(Qt::UserRole, e.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // showEvent also goes to page 0, but a wizard that is already visible gets no new showEvent.
    goToPage(0);
    show();
    raise();
    activateWindow();
}

void UdiskWizard::applyLanguage(int language) {
    // Each text is translated from its Simplified Chinese original, kept on
    // the widget the first time, so switching back and forth loses nothing.
    auto source = [](QObject* o, const QString& now) {
        // The first call stores the text the widget shows then; the widgets are built in
        // Simplified Chinese, so later calls translate from that stored text and not from an
        // earlier translation.
        const QVariant kept = o->property("simplifiedText");
        if (kept.isValid()) {
            return kept.toString();
        }
        o->setProperty("simplifiedText", now);
        return now;
    };
    const QString title = source(this, windowTitle());
    setWindowTitle(wizardText(title, language));
    // findChildren reaches widgets on all five pages, including hidden pages and the row labels
    // made by QFormLayout; the page title is left to the code below.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l != m_pageTitle) {
                l->setText(wizardText(source(l, l->text()), language));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(wizardText(source(b, b->text()), language));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(wizardText(source(g, g->title()), language));
        }
    }
    // These four lists hold fixed Simplified items, kept per index under their own property; the
    // store-filled lists already come in the run's language.
    for (QComboBox* box : {colorList, oeList, showList, formatList}) {
        for (int i = 0; i < box->count(); ++i) {
            const QString key = QStringLiteral("simplifiedItem%1").arg(i);
            QVariant kept = box->property(key.toLatin1().constData());
            if (!kept.isValid()) {
                box->setProperty(key.toLatin1().constData(), box->itemText(i));
                kept = box->itemText(i);
            }
            box->setItemText(i, wizardText(kept.toString(), language));
        }
    }
    showList->setPlaceholderText(wizardText(QStringLiteral("显示时间"), language));
    // The page title is always rebuilt from kPageTitles for the current page rather than from a
    // kept text.
    m_pageTitle->setText(wizardText(QString::fromUtf8(kPageTitles[pageIndex()]), language));
}

void UdiskWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a showing asked for by code goes back to the first page and lists the drives again.
    if (!event->spontaneous()) {
        goToPage(0);
        refreshDrives();
    }
}

int UdiskWizard::pageIndex() const { return pages->currentIndex(); }

void UdiskWizard::goToPage(int index) {
    index = std::clamp(index, 0, kPageCount - 1);
    pages->setCurrentIndex(index);
    // Only the page shown can be used.
    for (int i = 0; i < kPageCount; ++i) {
        pages->widget(i)->setEnabled(i == index);
    }
    // The title follows the language setting of the moment, not necessarily the one last passed to
    // applyLanguage.
    m_pageTitle->setText(wizardText(QString::fromUtf8(kPageTitles[index]), m_services.texts.LanguageSetting));
    prevButton->setEnabled(index > 0);
    nextButton->setEnabled(index < kPageCount - 1);
}

QList<qint64> UdiskWizard::checkedPrograms() const {
    QList<qint64> out;
    // Ids come in list order; an empty list gives an empty result.
    for (int i = 0; i < programList->count(); ++i) {
        const QListWidgetItem* item = programList->item(i);
        if (item->checkState() == Qt::Checked) {
            out.append(item->data(Qt::UserRole).toLongLong());
        }
    }
    return out;
}

void UdiskWizard::checkAll(bool checked) {
    for (int i = 0; i < programList->count(); ++i) {
        programList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void UdiskWizard::refreshDrives() {
    driveList->clear();
    for (const RemovableDrive& d : listRemovableDrives()) {
        // Each drive's root path rides on its item and is read back at export; the first drive is
        // chosen, and with none the list stays empty.
        driveList->addItem(removableDriveText(d), d.root);
    }
    if (driveList->count() > 0) {
        driveList->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------- export

void UdiskWizard::exportUdisk() {
    // With no drive listed nothing is compiled.
    if (driveList->count() == 0) {
        ui::information(this, udisk_messages::insertDrive());
        return;
    }

    // Compiling takes a moment on large screens; the window waits for it.
    QByteArray stream;
    {
        // The cursor is restored when the block ends, also when compiling throws a StoreError.
        struct WaitCursor {
            WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QApplication::restoreOverrideCursor(); }
        } wait;
        compileCheckedItems(stream, checkedPrograms(), m_services.compile);
    }
    // Pictures are never compiled: the operator hears once which were left out.
    QStringList pictures;
    // A second pass over the checked ids names each item whose file type has no compiler; ids
    // whose row is gone are passed over.
    for (qint64 id : checkedPrograms()) {
        const std::optional<ItemRow> item = items::byId(m_services.store, id);
        if (item && compilerForContent(item->filetype) == ProgramCompiler::None) {
            pictures.append(item->name);
        }
    }
    if (!pictures.isEmpty()) {
        ui::information(this, compile_messages::picturesNotSent(pictures));
    }
    // With fewer than one transfer block there is nothing to write, so the export ends after any
    // note about pictures.
    if (transferBlockCount(stream.size()) < 1) {
        return;
    }

    // The screen is read again since it may have been removed after openFor.
    const std::optional<CardRow> row = screens::byId(m_services.store, m_screenId);
    if (!row) {
        return;
    }
    UdiskProblem problem;
    const std::optional<QByteArray> file =
        buildUdiskProgramFile(stream, udiskScreen(*row), settings(), QDateTime::currentDateTime(), &problem);
    if (!file) {
        if (!problem.isNone()) {
            ui::warning(this, udiskProblemText(problem));
        }
        return;
    }

    // The local copy stays beside the store, replaced each time.
    const QString local = QDir(m_services.settings.dataFolder()).filePath(udiskFileName());
    files::WriteFailure failure;
    // The local copy is written first, so a failure here stops before the ledger or the drive is
    // touched.
    if (!files::writeFileSafely(local, *file, &failure)) {
        ui::error(this, udisk_messages::cannotSave(local, failure.text));
        return;
    }
    // The card may take this file at its next power-up: what it holds is no
    // longer what the ledger of its screen says.
    try {
        // A store failure is reported, but the copy to the drive still goes ahead.
        ledger::markUnknown(m_services.store, m_screenId);
    } catch (const StoreError& e) {
        ui::error(this, storeErrorText(e));
    }

    // A drive pulled out since it was listed: nothing to copy to. Saying so
    // keeps the operator from taking an empty drive to the card.
    const QString root = driveList->currentData().toString();
    // An empty root means no current drive; a root that is no longer a folder means the drive has
    // gone.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        ui::information(this, udisk_messages::insertDrive());
        return;
    }
    const QString target = udiskTargetPath(root);
    // An existing file is overwritten only when the operator answers OK.
    if (QFileInfo::exists(target) &&
        ui::message(this, ui::Box::Question, udisk_messages::confirmOverwrite(),
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    // This write asks for no failure detail, so a failed copy gets only the general warning.
    if (files::writeFileSafely(target, *file)) {
        ui::information(this, udisk_messages::copied());
    } else {
        ui::warning(this, udisk_messages::copyFailed());
    }
}

}  // namespace lumivex
