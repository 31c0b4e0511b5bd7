#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <memory>

#include "mail/imap/imapaccount.h"
#include "mail/mapi/mailbackend.h"

// IMAP IDLE (RFC 2177) on a connection of its own, with INBOX selected read-only: the server
// tells of every message that arrives, goes or changes its flags. The connection is made in
// the background, so that a server that is away does not hold up the program; the watch is
// live once the server idles. The IDLE is renewed before servers drop it (at 30 minutes); a
// connection that breaks, or cannot be made, ends the watch.
class ImapIdleWatch : public InboxWatch
{
public:
    // How often the IDLE is renewed.
    static constexpr std::chrono::milliseconds RenewEvery = std::chrono::minutes(25);

    // Throws MailError when the watch cannot even be begun: a sign-on already refused, or a
    // certificate file that cannot be read. Everything later ends in the call lost.
    static std::unique_ptr<InboxWatch> Start(const ImapAccount &account, std::shared_ptr<ServerSignOn> signOn,
                                             InboxWatchCalls calls, std::chrono::milliseconds renewEvery = RenewEvery);
    ~ImapIdleWatch() override;

    bool live() const override { return m_live; }

private:
    ImapIdleWatch(const ImapAccount &account, std::shared_ptr<ServerSignOn> signOn, InboxWatchCalls calls,
                  std::chrono::milliseconds renewEvery);
    void signOn();
    void idle();
    void arrived();
    void renew();
    void fail(const QString &why);

    enum class State { Starting, Idling, Ending };

    ImapAccount m_account;
    std::shared_ptr<ServerSignOn> m_signOn;
    std::chrono::milliseconds m_renewEvery;
    InboxWatchCalls m_calls;
    ImapConnection m_imap;
    QTimer m_renew;
    QByteArray m_tag;
    State m_state = State::Starting;
    bool m_live = false;
    bool m_lost = false;
};
