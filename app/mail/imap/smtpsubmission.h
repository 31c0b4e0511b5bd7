#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>

#include "mail/imap/imapconnection.h"

typedef void CURL;

// Hands messages to an SMTP submission server through libcurl: TLS (implicit or STARTTLS)
// with the certificate and host name verified, AUTH with the user's name and password. The
// connection stays open between messages (libcurl keeps its own copy of the password while it
// does, to tell whether the connection can be used again).
class SmtpSubmission
{
public:
    SmtpSubmission(ServerEndpoint endpoint, std::shared_ptr<const ServerSignOn> signOn);
    ~SmtpSubmission();
    SmtpSubmission(const SmtpSubmission &) = delete;
    SmtpSubmission &operator=(const SmtpSubmission &) = delete;

    // Sends one message to every recipient, or to none: a recipient the server refuses stops
    // the whole message (32014 with the server's words). Other failures throw MailError.
    void submit(const QString &from, const QStringList &recipients, const QByteArray &message,
                QDeadlineTimer deadline);

private:
    ServerEndpoint m_endpoint;
    std::shared_ptr<const ServerSignOn> m_signOn;
    CURL *m_curl = nullptr;
};

// A message with every line ending in CR LF, as SMTP carries it.
QByteArray WithCrLf(const QByteArray &message);

// Whether a host name from a profile can go into a URL unchanged (a name, IPv4 or [IPv6]).
bool IsPlainHostName(const QString &host);
