#pragma once

// The U-disk wizard: five pages (screen parameters and speeds, brightness,
// power schedule, clock display, programs and drive) whose choices become
// the program file a card reads from a USB drive. Each settings page has an
// "更新原配置" box: its state is the section's update flag in the file, and
// it enables the controls of its section.

#include "media/UdiskExport.h"
#include "media/UdiskProgramFile.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QWidget;

namespace lumivex {

class AppSettings;
class Commands;
class Store;
struct InterfaceTexts;

class UdiskWizard : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Store& store;
        const InterfaceTexts& texts;
        const AppSettings& settings;  // the data folder keeps the local copy of the file
        Commands& commands;           // to point the screen-parameter dialog at the screen
        UdiskCompileFunction compile;
    };

    static constexpr int kPageCount = 5;

    // Reads the lists of table 方式; throws StoreError when it cannot.
    UdiskWizard(Services services, QWidget* parent = nullptr);

    // Fills the wizard from the screen's row and programs and shows it
    // (not modal). Nothing happens for a screen that does not exist.
    void openFor(qint64 screenId);
    qint64 screenId() const { return m_screenId; }

    // The choices of the four settings pages.
    UdiskSettings settings() const;
    QList<qint64> checkedPrograms() const;

    // "检测U盘": the removable drives, the first one chosen.
    void refreshDrives();
    // "发送到U盘".
    void exportUdisk();

    int pageIndex() const;
    void goToPage(int index);
    // The wizard's texts in the interface language (1, 2, 3).
    void applyLanguage(int language);

    // Pages and navigation.
    QStackedWidget* pages = nullptr;
    QPushButton* prevButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* closeButton = nullptr;
    // Page 0: parameters and speeds.
    QSpinBox* widthBox = nullptr;
    QSpinBox* heightBox = nullptr;
    QComboBox* colorList = nullptr;
    QCheckBox* updateParams = nullptr;
    QComboBox* oeList = nullptr;
    QComboBox* scanList = nullptr;
    QCheckBox* reverseBox = nullptr;
    QCheckBox* mirrorBox = nullptr;
    QCheckBox* use138Box = nullptr;
    QCheckBox* updateSpeeds = nullptr;
    std::array<QSpinBox*, 5> speedBoxes{};
    // Page 1: brightness.
    QCheckBox* updateBrightness = nullptr;
    QRadioButton* fixedBrightness = nullptr;
    QRadioButton* autoBrightness = nullptr;
    QRadioButton* periodBrightness = nullptr;
    QSlider* fixedLevel = nullptr;
    QLabel* fixedLevelLabel = nullptr;
    std::array<QCheckBox*, 4> periodBoxes{};
    std::array<QTimeEdit*, 4> periodTimes{};
    std::array<QSlider*, 4> periodLevels{};
    std::array<QLabel*, 4> periodLevelLabels{};
    // Page 2: power schedule.
    QCheckBox* updatePower = nullptr;
    QRadioButton* noPowerOff = nullptr;
    QRadioButton* autoPowerOff = nullptr;
    std::array<QCheckBox*, 2> groupBoxes{};
    std::array<QTimeEdit*, 2> groupOn{};
    std::array<QTimeEdit*, 2> groupOff{};
    // Page 3: clock display.
    QCheckBox* updateClock = nullptr;
    QComboBox* showList = nullptr;
    QComboBox* formatList = nullptr;
    QComboBox* entryList = nullptr;
    QComboBox* exitList = nullptr;
    QComboBox* borderList = nullptr;
    QComboBox* clockColorList = nullptr;
    QSpinBox* clockSpeed = nullptr;
    QSpinBox* clockStay = nullptr;
    QSpinBox* clockRepeat = nullptr;
    // Page 4: programs and drive.
    QListWidget* programList = nullptr;
    QPushButton* checkAllButton = nullptr;
    QPushButton* checkNoneButton = nullptr;
    QComboBox* driveList = nullptr;
    QPushButton* detectButton = nullptr;
    QPushButton* exportButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildParametersPage();
    QWidget* buildBrightnessPage();
    QWidget* buildPowerPage();
    QWidget* buildClockPage();
    QWidget* buildProgramsPage();

    // Fills the lists of the clock page in the stored language, keeping the
    // chosen positions.
    void fillLists(const UdiskChoiceLists& lists);
    void showSettings(const UdiskSettings& s);
    void showScreenRow(const CardRow& row);
    void updateEnabling();
    void checkAll(bool checked);

    Services m_services;
    qint64 m_screenId = -1;
    std::array<QWidget*, 5> m_governed{};  // what each update box enables
    QWidget* m_periodPanel = nullptr;
    QWidget* m_powerPanel = nullptr;
    QLabel* m_pageTitle = nullptr;
};

}  // namespace lumivex
