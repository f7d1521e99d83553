#pragma once

// "发送到多个屏": the screens in a list, those to send ticked, one progress
// bar and one result line each. Every ticked screen gets what a send-all
// gives it, or with "只发送更改的节目" only what changed since its card last
// acknowledged; screens on different links run at the same time. "停止"
// stops them all and switches every dark screen back on.

#include <QDialog>

#include <functional>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumivex {

class SignSession;
class LinkSessions;
class LinkStates;
class PortNames;
class ScreensSender;
class Store;
struct ScreenResult;

class SendScreensDialog : public QDialog {
    Q_OBJECT
public:
    SendScreensDialog(Store& store, SignSession& programSession, std::function<PortNames()> portNames,
                      LinkStates& states, QWidget* parent = nullptr);
    // On the links the rest of the window uses too (the program's session
    // is `links`' program session).
    SendScreensDialog(Store& store, LinkSessions& links, std::function<PortNames()> portNames, LinkStates& states,
                      QWidget* parent = nullptr);
    ~SendScreensDialog() override;

    // Lists every screen, `screenId` ticked, and shows the dialog (not
    // modally: the window stays usable while the screens are sent).
    void openFor(qint64 screenId);
    bool fill(qint64 screenId);
    // "发送" and "停止".
    void startSending();
    void stopSending();
    bool sending() const;

    QList<qint64> tickedScreens() const;
    void tick(qint64 screenId, bool ticked);
    ScreensSender& sender() { return *m_sender; }

    QTreeWidget* screenList = nullptr;
    QCheckBox* changedOnlyBox = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* closeButton = nullptr;

signals:
    // Every screen that was sent has ended.
    void sendingFinished(bool allOk);

protected:
    void reject() override;

private:
    SendScreensDialog(Store& store, SignSession& programSession, LinkSessions* links,
                      std::function<PortNames()> portNames, LinkStates& states, QWidget* parent);

    void applyTexts();
    void setIdle(bool idle);
    QTreeWidgetItem* row(qint64 screenId) const;
    QProgressBar* bar(qint64 screenId) const;
    void showResult(const ScreenResult& result);

    Store& m_store;
    SignSession& m_programSession;
    std::function<PortNames()> m_portNames;
    LinkStates& m_states;
    ScreensSender* m_sender = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_noneButton = nullptr;
};

}  // namespace lumivex
