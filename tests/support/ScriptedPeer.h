#pragma once

// A peer on TCP that answers whatever it is sent with one fixed reply, or
// closes the connection when the reply is empty: a card that answers with
// nonsense, or a device server that goes away. It answers from the test's
// event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace lumivex::test {

class ScriptedPeer {
public:
    explicit ScriptedPeer(QByteArray reply) : m_reply(std::move(reply)) {
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                if (m_reply.isEmpty()) {
                    s->close();
                } else {
                    s->write(m_reply);
                }
            });
        });
    }
    bool listening() const { return m_listening; }
    QString endpoint() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QByteArray m_reply;
    QTcpServer m_server;
    bool m_listening = false;
};

}  // namespace lumivex::test
