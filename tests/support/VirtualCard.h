#pragma once

// The virtual card (lumivex-cardsim) as a separate process, started the way
// an operator starts it, for tests that drive the program against it: on a
// pseudo-terminal, or on TCP as behind a serial device server.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lumivex::test {

class VirtualCard {
public:
    VirtualCard();
    ~VirtualCard();
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Starts the card on a new pseudo-terminal with these extra options and
    // a log and state folder of its own. Returns the device path (the first
    // line the card prints); empty when it did not start.
    QString start(const QStringList& options = {});
    // The same on a free TCP port of this machine; returns "tcp://127.0.0.1:N".
    QString startTcp(const QStringList& options = {});
    // The same with any first option (--pty, --port DEV, ...); the returned
    // text is the first line the card prints.
    QString startWith(const QStringList& arguments);

    // Ends the card (SIGTERM, then kill) and waits for it.
    void stop();
    // Ends the card at once (SIGKILL), as a pulled cable or a powered-off
    // device server would, and waits for it.
    void kill();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The folder the card writes its programs and state into.
    QString stateDir() const { return m_dir.filePath(QStringLiteral("state")); }
    // One JSON line per received frame.
    QString logPath() const { return m_dir.filePath(QStringLiteral("frames.log")); }
    // The command letters of the received frames in order, with the
    // sub-command of a display command ("K2").
    QStringList receivedLetters() const;
    // The received frames whole, in order.
    QList<QByteArray> receivedFrames() const;

    QProcess& process() { return m_process; }
    static QString executable();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

}  // namespace lumivex::test
