/*
 * Accepts TCP clients one at a time and serves each with a fresh CardServer on the shared card
 * model. A connection is taken only while no client is held; when that client disconnects, its
 * server is destroyed, its socket deleted later and the next pending connection taken, so waiting
 * clients are served in turn. The card's state carries over from client to client, while each
 * CardServer starts with its own receiver, queues and counters.
 */
#include "sim/TcpCardService.h"

namespace lumivex::sim {

TcpCardService::TcpCardService(CardModel* model, const ServerOptions& options, QObject* parent)
    : QObject(parent), m_model(model), m_options(options) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpCardService::takeNext);
}

TcpCardService::~TcpCardService() {
    // The card server goes first, because it refers to the socket.
    m_cardServer.reset();
    if (m_client) {
        m_client->abort();
        delete m_client;
    }
}

bool TcpCardService::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (!m_server.listen(address, port)) {
        if (error) {
            *error = m_server.errorString();
        }
        return false;
    }
    return true;
}

QString TcpCardService::endpoint() const {
    const QHostAddress a = m_server.serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
                                                                        : a.toString();
    return QStringLiteral("tcp://%1:%2").arg(host).arg(m_server.serverPort());
}

void TcpCardService::takeNext() {
    if (m_client || !m_server.hasPendingConnections()) {
        return;  // the next one waits for the present client to go
    }
    QTcpSocket* socket = m_server.nextPendingConnection();
    // Turns off Nagle's algorithm, so small answer frames go out without waiting for more data.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_client = socket;
    ++m_served;
    m_cardServer = std::make_unique<CardServer>(socket, m_model, m_options);
    connect(socket, &QTcpSocket::disconnected, this, &TcpCardService::dropClient);
    emit clientConnected();
    // Bytes that came with the connection.
    if (socket->bytesAvailable() > 0) {
        // Such bytes arrived before readyRead was connected and would otherwise wait for the next
        // signal.
        m_cardServer->receive(socket->readAll());
    }
}

void TcpCardService::dropClient() {
    m_cardServer.reset();
    if (m_client) {
        // deleteLater, because this runs from the socket's own disconnected signal.
        m_client->deleteLater();
        m_client = nullptr;
    }
    emit clientDisconnected();
    takeNext();
}

}  // namespace lumivex::sim
