#pragma once

// Link settings: which port and rate the card link uses, the card's own
// rate, the port opened at start-up with its fallbacks, and detection.

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumivex {

class AnswerMark;
class CardLink;
class Store;
class PortDetector;

// Text of the status pane for a port and a stored rate code: the rate is
// shown for the offered rates only.
QString linkStatusCaption(int port, int rateCode);

class LinkSettingsDialog : public QDialog {
    Q_OBJECT
public:
    LinkSettingsDialog(CardLink& link, Store& store, QWidget* parent = nullptr);

    // Opens the stored port at start-up, with the fallbacks when it fails.
    void openLinkAtStartup();
    // Loads the stored port and rate into the lists and shows the dialog modally.
    void openModal();
    // Writes the chosen port and rate to the store.
    void saveSettings();

    // "发送": the card changes its rate, then the link follows.
    void sendRate();
    // "通讯检测".
    void startDetection();
    // The port chosen in `comsel` by the operator.
    void portChosen(int index);
    // The endpoint typed beside the list ("tcp://HOST:PORT", a device path,
    // or "COMn"): the chosen COM number stands for it from now on, and the
    // link opens it.
    void endpointEntered();

    QLineEdit* portEntry = nullptr;  // what the chosen number stands for

    // The selected rate's value character ('7' .. '3').
    char selectedRateValue() const;
    void selectRateValue(char value);

    // Pause between the rate command and reopening the port.
    void setRateSwitchPause(int ms) { m_ratePause = ms; }

signals:
    // New text for the main window's link pane.
    void linkCaptionChanged(const QString& text);
    // COM `com` now stands for `device` (a device path or "tcp://HOST:PORT");
    // the program keeps it in the settings file's port map.
    void portBound(int com, const QString& device);
    void detectionFinished(bool found);

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* installedPortList = nullptr;  // installed ports
    QComboBox* portNumberList = nullptr;  // COM1..COM12
    QComboBox* rateList = nullptr;  // rates
    QPushButton* sendRateButton = nullptr;  // send the rate
    QPushButton* detectButton = nullptr;  // detection
    QLabel* detectionLabel = nullptr;  // detection result

    bool reopen(int com, char rateValue);
    // Opens COM `com`; a failure keeps its reason for the warning and shows
    // in the link pane that no port is open.
    bool openPort(int com, int32_t baud);
    void showEntryFor(int index);
    void refreshPortList();
    // The open-error warning with the port and the reason of the last failure.
    // "打开端口错误!" in the interface language.
    QString openFailedText() const;
    void warnOpenFailed();

    CardLink& m_link;
    Store& m_store;
    QPointer<PortDetector> m_detector;
    AnswerMark* m_rateMark = nullptr;
    int m_ratePause = 200;
    QString m_openFailure;  // "PORT: reason" of the last open that failed
};

}  // namespace lumivex
