#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// Certificates made for one test process with openssl: a private CA and servers it signed.
struct TestCertificates {
    QString caFile;          // the CA a profile trusts
    QString serverCert;      // for localhost and 127.0.0.1, signed by the CA
    QString serverKey;
    QString wrongHostCert;   // signed by the CA, for another host name
    QString wrongHostKey;
    QString strangerCert;    // self-signed for localhost: no profile trusts it
    QString strangerKey;
};
// Made once per process, in a temporary folder; fails the test when openssl cannot make them.
const TestCertificates &Certificates();

// A scripted IMAP peer on 127.0.0.1 in a thread of its own, speaking TLS, in the way KIMAP's
// tests replay a conversation. Each connection follows one script, line by line:
//   "S: text"   send text and CR LF          "P: text"   send text without CR LF
//   "C: text"   expect this command from the client (a final "*" matches any rest; literals
//               the client sends are read with it and answered with "+" when it waits)
//   "X"         close the connection         "W"         wait until the client goes (what it
//                                                            sends meanwhile is received)
//   "F: n"      send n bytes of 'x' without a line break
//   "D"         send one byte every 20 ms, for ever, until the client goes
//   "STARTTLS"  start TLS on the plain connection (for a server made with plainStart)
class FakeImapServer
{
public:
    struct Identity {
        QString certificate;
        QString key;
    };

    FakeImapServer(QList<QList<QByteArray>> connections, Identity identity, bool plainStart = false);
    ~FakeImapServer();

    quint16 port() const { return m_port; }
    // Every command the client sent, in order (literal data included).
    QList<QByteArray> received() const;
    // Where the client did not follow the script.
    QStringList problems() const;
    int accepted() const { return m_accepted; }
    // Waits until every script has ended (or the client left).
    bool finish(int ms = 20000);

private:
    void run();
    void converse(class QSslSocket &socket, const QList<QByteArray> &script);
    void note(const QString &problem);

    QList<QList<QByteArray>> m_connections;
    Identity m_identity;
    bool m_plainStart;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
    QStringList m_problems;
};

// The greeting, an AUTHENTICATE PLAIN with that name and password and a SELECT of an INBOX
// with UIDVALIDITY 7 and one message (tags R1 and R2).
QList<QByteArray> SignOnScript(const QByteArray &user, const QByteArray &password,
                               const QByteArray &capabilities = "IMAP4rev1 SASL-IR AUTH=PLAIN UIDPLUS");
