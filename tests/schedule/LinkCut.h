/*
 * A TCP relay that the test can cut and mend, standing between the program and a virtual card. All
 * sockets live under one QObject on a worker thread, and every call into that thread blocks until
 * it has run, so the listening port is known and a cut has finished by the time the call returns.
 * While cut, new connections are dropped on arrival.
 */
#pragma once

// A cable the test can pull: a TCP relay on a thread of its own between the
// program and a virtual card. Cut, it drops every connection and refuses new
// ones (the card keeps what it holds, as a real card does when its line
// goes); mended, connections pass again.

#include <QCoreApplication>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

namespace lumivex::test {

class LinkCut {
public:
    // The server is made on the relay thread and waited for, so m_port is set before the
    // constructor returns; port 0 lets the system pick a free port.
    explicit LinkCut(quint16 cardPort) : m_cardPort(cardPort) {
        m_home = new QObject;
        m_home->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_home,
            [this] {
                auto* server = new QTcpServer(m_home);
                server->listen(QHostAddress::LocalHost, 0);
                m_port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, m_home, [this, server] {
                    while (QTcpSocket* client = server->nextPendingConnection()) {
                        relay(client);
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    // Deleting m_home on its own thread also deletes the server and every relayed socket parented
    // to it; only then is the thread stopped.
    ~LinkCut() {
        QMetaObject::invokeMethod(m_home, [this] { delete m_home; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LinkCut(const LinkCut&) = delete;
    LinkCut& operator=(const LinkCut&) = delete;

    QString endpoint() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

    void cut() {
        // The flag is set before the sockets are aborted, so a connection that arrives during the
        // cut is refused in relay rather than passed.
        m_cut = true;
        QMetaObject::invokeMethod(
            m_home,
            [this] {
                // Every socket, client or card side, is a child of m_home, so this finds both ends
                // of each connection.
                for (QTcpSocket* s : m_home->findChildren<QTcpSocket*>()) {
                    s->abort();
                    s->deleteLater();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    void mend() { m_cut = false; }

private:
    void relay(QTcpSocket* client) {
        // Parenting the client to m_home is what lets cut find and abort it later.
        client->setParent(m_home);
        if (m_cut) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto* card = new QTcpSocket(m_home);
        card->connectToHost(QHostAddress::LocalHost, m_cardPort);
        // If the card cannot be reached within 2000 ms, both sockets are dropped and the client
        // sees its connection closed.
        if (!card->waitForConnected(2000)) {
            client->abort();
            client->deleteLater();
            card->deleteLater();
            return;
        }
        auto pass = [](QTcpSocket* from, QTcpSocket* to) {
            QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
            // When either side disconnects, the other is told to disconnect and the side that went
            // is deleted.
            QObject::connect(from, &QTcpSocket::disconnected, to, [from, to] {
                to->disconnectFromHost();
                from->deleteLater();
            });
        };
        pass(client, card);
        pass(card, client);
        // Bytes that reached the client before the readyRead connection was made would never raise
        // the signal again, so they are forwarded here.
        if (client->bytesAvailable() > 0) {
            card->write(client->readAll());
        }
    }

    quint16 m_cardPort;
    QThread m_thread;
    QObject* m_home = nullptr;
    quint16 m_port = 0;
    // Atomic because cut and mend write it on the test's thread while relay reads it on the relay
    // thread.
    std::atomic<bool> m_cut{false};
};

}  // namespace lumivex::test
