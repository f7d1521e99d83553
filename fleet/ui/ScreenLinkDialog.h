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

class SessionPool;
class SignSession;
class LinkProbe;
class LinkStates;
class PortNames;
class Store;

class ScreenLinkDialog : public QDialog {
    Q_OBJECT
public:
    // `pool`: the sessions of the screens' own links (shared with the
    // many-screens dialog, which keeps them open).
    ScreenLinkDialog(Store& store, SignSession& programSession, SessionPool& pool, std::function<PortNames()> portNames,
                     LinkStates& states, QWidget* parent = nullptr);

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
    // The link test's outcome: the result line, its tooltip and the screen's link state.
    void showTestResult(bool found, const QString& detail);
    void updateEnabled();

    Store& m_store;
    SignSession& m_programSession;
    SessionPool& m_pool;
    std::function<PortNames()> m_portNames;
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
