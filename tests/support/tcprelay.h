#pragma once

#include <QTcpServer>
#include <QThread>

#include <atomic>

// Passes TCP connections on to a server on 127.0.0.1, byte for byte, on a thread of its own,
// so that it serves while the thread that made it waits. It can stand for a slow server (each
// answer held back a while) or for one that hangs: from hang(true) on it takes what either
// side sends and passes nothing on, on the connections it has and on any made later; a
// connection that has hung stays dead.
class TcpRelay
{
public:
    explicit TcpRelay(quint16 upstream);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }
    void hang(bool on) { m_hanging = on; }
    // How long each piece of the server's answer is held back.
    void delayAnswers(int ms) { m_delayMs = ms; }

private:
    void take(quint16 upstream);

    QThread m_thread;
    QTcpServer m_server;
    quint16 m_port = 0;
    std::atomic<bool> m_hanging{false};
    std::atomic<int> m_delayMs{0};
};
