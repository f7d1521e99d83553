#pragma once

// The screen-parameter dialog: the physical description of one screen (size,
// colour, OE polarity, scan mode, data polarity, 8-dot mirroring, 138
// decoder) and the card's global speed levels, sent to the card and read
// back from it, with the card operations and the output test. The fields
// come from the screen's row of `cards` when the dialog opens and go back
// there whenever it closes, sent or not. Modal.

#include "link/CardCommands.h"
#include "store/Tables.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace lumivex {

class AnswerMark;
class AppSettings;
class CardConsole;
class Shell;
class Store;
class UploadPanel;
struct ScreenParamsReadBack;

class ScreenParametersDialog : public QDialog {
    Q_OBJECT
public:
    ScreenParametersDialog(Store& store, CardConsole& console, Shell& shell, const AppSettings& settings, QWidget* parent);

    // Takes the screen's id and the caption "Configuration -- " + its name.
    // False when the screen is not in the store.
    bool pointAt(qint64 screenId);
    // Points the dialog at the screen, loads its fields and runs the dialog
    // modally; the fields are stored when it closes.
    void openFor(qint64 screenId);
    qint64 screenId() const { return m_screenId; }

    void loadFields(const CardRow& row);
    // The fields as the `cards` row of the screen.
    CardRow fieldsRow() const;
    ScreenParameters parameters() const;
    SpeedLevels speedLevels() const;
    // The 'g' answer; a value a control cannot take ends the filling there
    // with "请先设置再读取".
    void applyReadBack(const ScreenParamsReadBack& params);
    void applySpeedLevels(const SpeedLevels& levels);

    // Closing, whichever way, stores the fields.
    void done(int result) override;

    // Where the font and firmware upload controls go, on the "操作指令" page
    // between the card operations and the output test.
    QVBoxLayout* uploadArea() const { return m_uploadArea; }
    // Puts the upload panel there; Tab reaches its buttons where they stand,
    // between the card commands and the output test.
    void addUploadPanel(UploadPanel* panel);

    QTabWidget* pages = nullptr;
    std::array<QSpinBox*, 5> speed{};   // RzSpinEdit1 .. RzSpinEdit5
    QPushButton* restartButton = nullptr;  // 重启

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* widthField = nullptr;
    QSpinBox* heightField = nullptr;
    QComboBox* colourList = nullptr;
    QComboBox* oeList = nullptr;  // OE
    QComboBox* scanList = nullptr;  // scan mode
    QComboBox* modelList = nullptr;  // controller model, never shown
    QCheckBox* dataReverseBox = nullptr;  // 数据反向
    QCheckBox* mirrorBox = nullptr;  // 数据8点镜像
    QCheckBox* decoder138Box = nullptr;  // 138译码
    QLabel* firmwareLabel = nullptr;
    QPushButton* readButton = nullptr;  // Read
    QPushButton* sendButton = nullptr;  // 发送
    QPushButton* readSpeedsButton = nullptr;  // 读取 speeds
    QPushButton* sendSpeedsButton = nullptr;  // 发送 speeds
    QPushButton* screenOffButton = nullptr;  // 黑屏
    QPushButton* screenOnButton = nullptr;  // 亮屏
    QPushButton* clearProgramsButton = nullptr;  // 清空节目
    QPushButton* allHighButton = nullptr;  // 输出全高
    QPushButton* allLowButton = nullptr;  // 输出全低
    QPushButton* closeButton = nullptr;  // 关闭

    std::optional<CardRow> aim(qint64 screenId);
    QWidget* buildBasicPage();
    QWidget* buildCommandsPage();
    void connectButtons();
    void roundWidth();
    void roundHeight();
    void save();
    void send(AnswerMark* mark, const CardCommand& command, bool clearResult);

    Store& m_store;
    CardConsole& m_console;
    Shell& m_shell;
    const AppSettings& m_settings;
    qint64 m_screenId = -1;
    int m_ctype = 0;
    QVBoxLayout* m_uploadArea = nullptr;
};

}  // namespace lumivex
