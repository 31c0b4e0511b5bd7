/*
 * Joins each accepted client to a second socket on the upstream port, both living on the relay's
 * thread. The constructor and destructor hand their work to that thread and block until it is
 * done, so the port is known when the constructor returns. The hang and delay settings are
 * atomics, read as data arrives.
 */
#include "tcprelay.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

TcpRelay::TcpRelay(quint16 upstream)
{
    m_server.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(&m_server, [this, upstream] {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, upstream] { take(upstream); });
        if (m_server.listen(QHostAddress::LocalHost))
            m_port = m_server.serverPort();
    }, Qt::BlockingQueuedConnection);
}

TcpRelay::~TcpRelay()
{
    QMetaObject::invokeMethod(&m_server, [this] {
        m_server.close();
        qDeleteAll(m_server.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly));
        // Only the thread that owns an object can move it away, so this happens before the thread
        // stops.
        m_server.moveToThread(m_thread.thread());
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TcpRelay::take(quint16 upstream)
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(&m_server);
        auto *server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, upstream);
        // Both directions share this flag. Data that arrives during a hang sets it for good, so
        // hang(false) does not revive the connection.
        const auto dead = std::make_shared<bool>(m_hanging.load());
        const auto pass = [this, dead](QTcpSocket *from, QTcpSocket *to, int delayMs) {
            const QByteArray bytes = from->readAll();
            *dead = *dead || m_hanging;
            if (*dead)
                return;
            if (delayMs <= 0)
                to->write(bytes);
            else
                QTimer::singleShot(delayMs, to, [to, bytes] { to->write(bytes); });
        };
        QObject::connect(client, &QTcpSocket::readyRead, client, [=] { pass(client, server, 0); });
        QObject::connect(server, &QTcpSocket::readyRead, client, [=, this] { pass(server, client, m_delayMs); });
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}
