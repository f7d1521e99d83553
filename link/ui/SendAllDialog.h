#pragma once

// The send-all dialog: the programs of one screen in a check list; the
// checked ones are compiled into one stream and sent with the screen off.

#include "control/SignSession.h"

#include <QDialog>

#include <functional>

class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace lumivex {

class Store;

class SendAllDialog : public QDialog {
    Q_OBJECT
public:
    // `frameSuffix` gives the main window's frame suffix text when the list is filled.
    SendAllDialog(SignSession& session, Store& store, std::function<QString()> frameSuffix, QWidget* parent = nullptr);

    void setCompiler(SignSession::Compiler compiler) { m_compile = std::move(compiler); }
    // Sends the checked programs of a screen on the screen's link and gives
    // the session it went to (null when the link did not open; the window
    // says why). Without it they go to the session given above.
    using SendToScreen =
        std::function<SignSession*(qint64 screenId, const QList<qint64>& ids, SignSession::SendCallback done)>;
    void setSendToScreen(SendToScreen send) { m_sendToScreen = std::move(send); }

    // Fills the list for a screen and shows the dialog modally; nothing
    // happens for a screen without programs.
    bool openFor(qint64 screenId);
    // Fills the list without showing the dialog (used by openFor and tests).
    bool fill(qint64 screenId);

    void checkAll(bool checked);
    // "发   送".
    void startSending();
    QList<qint64> checkedPrograms() const;

    QProgressBar* progress = nullptr;

signals:
    // The transfer started here is over.
    void sendingFinished(bool ok);

private:
    QTreeWidget* programTree = nullptr;
    QPushButton* sendButton = nullptr;
    QTimer* progressTimer = nullptr;

    void setIdle(bool idle);
    void sent(const SendResult& result);
    // The title and buttons in the interface language of the moment.
    void applyLanguage();
    QPushButton* m_allButton = nullptr;
    QPushButton* m_noneButton = nullptr;

    SignSession& m_session;
    Store& m_store;
    std::function<QString()> m_frameSuffix;
    SignSession::Compiler m_compile;
    SendToScreen m_sendToScreen;
    qint64 m_screen = -1;
    SignSession* m_running = nullptr;  // the session of the transfer started here
    bool m_mine = false;  // the running transfer was started here
};

}  // namespace lumivex
