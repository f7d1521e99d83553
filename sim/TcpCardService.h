#pragma once

// The virtual card behind a serial device server: it listens on a TCP port
// and serves one client at a time, each connection with a card server of
// its own on the same card. A client that connects while another is served
// waits until that one is gone.

#include "sim/CardModel.h"
#include "sim/CardServer.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace lumivex::sim {

class TcpCardService : public QObject {
    Q_OBJECT
public:
    TcpCardService(CardModel* model, const ServerOptions& options, QObject* parent = nullptr);
    ~TcpCardService() override;

    // Listens on `port` (0: a free one) of `address`.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_server.serverPort(); }
    // "tcp://127.0.0.1:N"
    QString endpoint() const;

    int connectionsServed() const { return m_served; }
    bool serving() const { return m_client != nullptr; }

signals:
    void clientConnected();
    void clientDisconnected();

private:
    void takeNext();
    void dropClient();

    CardModel* m_model;
    ServerOptions m_options;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    std::unique_ptr<CardServer> m_cardServer;
    int m_served = 0;
};

}  // namespace lumivex::sim
