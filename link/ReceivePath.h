#pragma once

// The receive path: every received byte is echoed in hex for the status bar
// and fed to the one receiver; each complete frame goes to the dispatcher
// before the next byte. Runs on the UI thread.

#include "link/LinkEvents.h"
#include "link/Protocol.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

namespace lumivex {

class ReceivePath : public QObject {
    Q_OBJECT
public:
    explicit ReceivePath(QObject* parent = nullptr);

    void receiveBytes(QByteArrayView bytes);
    const QString& echo() const { return m_echo; }
    void clearEcho();
    FrameReceiver& receiver() { return m_receiver; }
    LinkEvents& events() { return m_events; }

signals:
    void echoChanged(const QString& text);

private:
    void appendEcho(uint8_t b);

    FrameReceiver m_receiver;
    LinkEvents m_events;
    QString m_echo;
};

}  // namespace lumivex
