#include "mail/imap/imapwatch.h"

namespace {

// What a server sends, in IDLE, when the mailbox changed.
bool Changes(const ImapResponse &response)
{
    const QByteArray name = response.name();
    return name == "EXISTS" || name == "EXPUNGE" || name == "FETCH" || name == "RECENT" || name == "VANISHED";
}

} // namespace

std::unique_ptr<InboxWatch> ImapIdleWatch::Start(const ImapAccount &account, const QString &password, InboxWatchCalls calls,
                                                 std::chrono::milliseconds renewEvery)
{
    std::unique_ptr<ImapIdleWatch> watch(new ImapIdleWatch(account, std::move(calls), renewEvery));
    const QDeadlineTimer deadline(account.timeoutMs);
    watch->m_imap.open(account.user, password, deadline);
    if (!watch->m_imap.hasCapability("IDLE"))
        return nullptr;
    // Read-only: watching changes nothing, not even which messages count as recent.
    watch->m_imap.expectOk("EXAMINE INBOX", deadline, QStringLiteral("The inbox cannot be watched"));
    watch->m_imap.onArrival([w = watch.get()] { w->arrived(); });
    watch->idle();
    return watch;
}

ImapIdleWatch::ImapIdleWatch(const ImapAccount &account, InboxWatchCalls calls, std::chrono::milliseconds renewEvery)
    : m_account(account)
    , m_renewEvery(renewEvery)
    , m_calls(std::move(calls))
    , m_imap(account.imap)
{
    m_renew.setSingleShot(true);
    QObject::connect(&m_renew, &QTimer::timeout, &m_renew, [this] { renew(); });
}

ImapIdleWatch::~ImapIdleWatch()
{
    // Closing the connection signals its end: nobody is told of it any more.
    m_lost = true;
    m_imap.close(QDeadlineTimer(qMin(m_account.timeoutMs, 1000)));
}

void ImapIdleWatch::idle()
{
    m_tag = m_imap.send("IDLE", QDeadlineTimer(m_account.timeoutMs));
    m_state = State::Starting;
    m_renew.start(m_account.timeoutMs);
}

void ImapIdleWatch::arrived()
{
    if (m_lost)
        return;
    bool changed = false;
    bool ended = false;
    try {
        for (const ImapResponse &response : m_imap.takeArrived()) {
            if (response.type == ImapResponse::Continuation && m_state == State::Starting) {
                m_state = State::Idling;
                m_renew.start(m_renewEvery);
            } else if (response.type == ImapResponse::Tagged && response.tag == m_tag) {
                // The answer to DONE: IDLE again. Any other answer refuses the IDLE.
                if (response.status != "OK" || m_state != State::Ending) {
                    ended = true;
                    break;
                }
                idle();
            } else if (response.type == ImapResponse::Untagged && response.status == "BYE") {
                ended = true;
            } else if (response.type == ImapResponse::Untagged && Changes(response)) {
                changed = true;
            }
        }
    } catch (const MailError &) {
        ended = true;
    }
    // What changed before the watch ended is told all the same.
    if (changed)
        m_calls.changed();
    if (ended)
        fail();
}

void ImapIdleWatch::renew()
{
    if (m_lost)
        return;
    // No answer within the time allowed: the connection is dead.
    if (m_state != State::Idling) {
        fail();
        return;
    }
    try {
        m_imap.sendLine("DONE", QDeadlineTimer(m_account.timeoutMs));
    } catch (const MailError &) {
        fail();
        return;
    }
    m_state = State::Ending;
    m_renew.start(m_account.timeoutMs);
}

void ImapIdleWatch::fail()
{
    // Breaking the connection comes back here through the socket's own signals.
    if (m_lost)
        return;
    m_lost = true;
    m_renew.stop();
    m_calls.lost();
}
