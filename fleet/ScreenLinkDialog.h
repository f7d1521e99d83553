#pragma once

// "通讯设置..." of a screen: the screen uses the program's link, or a link
// of its own (a port and a rate), with a test that asks the card on it for
// its parameters. An address that cannot be a link is refused when it is
// set.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lumivex {

class SignSession;
class LinkProbe;
class LinkStates;
class PortNames;
class Store;
struct InterfaceTexts;

class ScreenLinkDialog : public QDialog {
    Q_OBJECT
public:
    ScreenLinkDialog(Store& store, SignSession& programSession, std::function<PortNames()> portNames,
                     const InterfaceTexts& texts, LinkStates& states, QWidget* parent = nullptr);

    // Fills the dialog for a screen and shows it modally.
    void openFor(qint64 screenId);
    // Fills it without showing it (openFor and tests).
    bool fill(qint64 screenId);
    // "确定": checks and stores; false (the dialog stays) when refused.
    bool tryAccept();
    // "测试".
    void test();

    QRadioButton* programLinkButton = nullptr;
    QRadioButton* ownLinkButton = nullptr;
    QComboBox* portEdit = nullptr;
    QComboBox* rateList = nullptr;
    QPushButton* testButton = nullptr;
    QLabel* testResult = nullptr;

private:
    void applyTexts();
    void updateEnabled();
    QString pick(const QString& simplified, const QString& traditional, const QString& english) const;

    Store& m_store;
    SignSession& m_programSession;
    std::function<PortNames()> m_portNames;
    const InterfaceTexts& m_texts;
    LinkStates& m_states;
    LinkProbe* m_probe = nullptr;
    qint64 m_screen = -1;
    QString m_screenName;
    QLabel* m_portLabel = nullptr;
    QLabel* m_rateLabel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace lumivex
