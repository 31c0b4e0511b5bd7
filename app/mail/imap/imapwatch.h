#pragma once

#include <QByteArray>
#include <QTimer>

#include <memory>

#include "mail/imap/imapbackend.h"

// IMAP IDLE (RFC 2177) on a connection of its own, with INBOX selected read-only: the server
// tells of every message that arrives, goes or changes its flags. The IDLE is renewed before
// servers drop it (at 30 minutes); a connection that breaks ends the watch.
class ImapIdleWatch : public InboxWatch
{
public:
    // Minutes between renewals of the IDLE.
    static constexpr int RenewMinutes = 25;

    // None when the server does not offer IDLE. Throws MailError when the watch cannot be set up.
    static std::unique_ptr<InboxWatch> Start(const ImapAccount &account, const QString &password, InboxWatchCalls calls);
    ~ImapIdleWatch() override;

private:
    ImapIdleWatch(const ImapAccount &account, InboxWatchCalls calls);
    void idle();
    void arrived();
    void renew();
    void fail();

    enum class State { Starting, Idling, Ending };

    ImapAccount m_account;
    InboxWatchCalls m_calls;
    ImapConnection m_imap;
    QTimer m_renew;
    QByteArray m_tag;
    State m_state = State::Starting;
    bool m_lost = false;
};
