#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <memory>

#include "mail/imap/imapbackend.h"

// IMAP IDLE (RFC 2177) on a connection of its own, with INBOX selected read-only: the server
// tells of every message that arrives, goes or changes its flags. The IDLE is renewed before
// servers drop it (at 30 minutes); a connection that breaks ends the watch.
class ImapIdleWatch : public InboxWatch
{
public:
    // How often the IDLE is renewed.
    static constexpr std::chrono::milliseconds RenewEvery = std::chrono::minutes(25);

    // None when the server does not offer IDLE. Throws MailError when the watch cannot be set up.
    static std::unique_ptr<InboxWatch> Start(const ImapAccount &account, const QString &password, InboxWatchCalls calls,
                                             std::chrono::milliseconds renewEvery = RenewEvery);
    ~ImapIdleWatch() override;

private:
    ImapIdleWatch(const ImapAccount &account, InboxWatchCalls calls, std::chrono::milliseconds renewEvery);
    void idle();
    void arrived();
    void renew();
    void fail();

    enum class State { Starting, Idling, Ending };

    ImapAccount m_account;
    std::chrono::milliseconds m_renewEvery;
    InboxWatchCalls m_calls;
    ImapConnection m_imap;
    QTimer m_renew;
    QByteArray m_tag;
    State m_state = State::Starting;
    bool m_lost = false;
};
