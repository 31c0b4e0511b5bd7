/*
 * Watches an inbox over a connection of its own, holding an IMAP IDLE open and calling back when
 * the server reports a change. Start() connects in the background, then signOn() opens the
 * session, examines the inbox and sends the first IDLE. From there arrived() handles what comes
 * in, while m_state runs from Starting to Idling to Ending and round again as renew() ends one
 * IDLE and the tagged answer starts the next. The first failure ends the watch through fail().
 */
#include "mail/imap/imapwatch.h"

namespace {

// What a server sends, in IDLE, when the mailbox changed.
bool Changes(const ImapResponse &response)
{
    const QByteArray name = response.name();
    return name == "EXISTS" || name == "EXPUNGE" || name == "FETCH" || name == "RECENT" || name == "VANISHED";
}

} // namespace

std::unique_ptr<InboxWatch> ImapIdleWatch::Start(const ImapAccount &account, std::shared_ptr<ServerSignOn> signOn,
                                                 InboxWatchCalls calls, std::chrono::milliseconds renewEvery)
{
    // A refusal already recorded is thrown to the caller at once, before any connection is made;
    // later failures arrive through the lost callback.
    if (signOn->refusal)
        throw *signOn->refusal;
    std::unique_ptr<ImapIdleWatch> watch(new ImapIdleWatch(account, std::move(signOn), std::move(calls), renewEvery));
    // The callbacks hold the plain pointer, which stays valid when the unique_ptr is moved to the
    // caller.
    ImapIdleWatch *w = watch.get();
    watch->m_imap.connectInBackground([w] { w->signOn(); }, [w](const QString &why) { w->fail(why); }, account.timeoutMs);
    return watch;
}

ImapIdleWatch::ImapIdleWatch(const ImapAccount &account, std::shared_ptr<ServerSignOn> signOn, InboxWatchCalls calls,
                             std::chrono::milliseconds renewEvery)
    : m_account(account)
    , m_signOn(std::move(signOn))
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

void ImapIdleWatch::signOn()
{
    if (m_lost)
        return;
    try {
        const QDeadlineTimer deadline(m_account.timeoutMs);
        m_imap.open(*m_signOn, deadline);
        if (!m_imap.hasCapability("IDLE")) {
            fail(QStringLiteral("The mail server %1 does not offer IDLE").arg(m_account.imap.host));
            return;
        }
        // Read-only: watching changes nothing, not even which messages count as recent.
        m_imap.examine("INBOX", deadline, QStringLiteral("The inbox cannot be watched"));
        m_imap.onArrival([this] { arrived(); });
        idle();
    } catch (const MailError &error) {
        fail(error.description());
    }
}

void ImapIdleWatch::idle()
{
    m_tag = m_imap.idle(QDeadlineTimer(m_account.timeoutMs));
    m_state = State::Starting;
    // One timer has two uses: here it limits the wait for the server's continuation, and once
    // idling it says when to renew.
    m_renew.start(m_account.timeoutMs);
}

void ImapIdleWatch::arrived()
{
    if (m_lost)
        return;
    bool changed = false;
    bool becameLive = false;
    QString ended;
    try {
        for (const ImapResponse &response : m_imap.takeArrived()) {
            if (response.type == ImapResponse::Continuation && m_state == State::Starting) {
                m_state = State::Idling;
                m_renew.start(m_renewEvery);
                // True for the first continuation only; each renewal finds m_live already set, so
                // live is not called again.
                becameLive = !std::exchange(m_live, true);
            } else if (response.type == ImapResponse::Tagged && response.tag == m_tag) {
                // The answer to DONE: IDLE again. Any other answer refuses the IDLE.
                if (response.status != "OK" || m_state != State::Ending) {
                    ended = QStringLiteral("The mail server refused IDLE: %1").arg(Printable(response.text));
                    break;
                }
                idle();
            } else if (response.type == ImapResponse::Untagged && response.status == "BYE") {
                ended = QStringLiteral("The mail server said goodbye: %1").arg(Printable(response.text));
            } else if (response.type == ImapResponse::Untagged && Changes(response)) {
                // Only noted here, so several changes in one batch lead to a single call after the
                // loop.
                changed = true;
            }
        }
    } catch (const MailError &error) {
        ended = error.description();
    }
    if (becameLive && m_calls.live)
        m_calls.live();
    // What changed before the watch ended is told all the same.
    if (changed)
        m_calls.changed();
    if (!ended.isEmpty())
        fail(ended);
}

void ImapIdleWatch::renew()
{
    if (m_lost)
        return;
    // No answer within the time allowed: the connection is dead.
    if (m_state != State::Idling) {
        fail(QStringLiteral("The mail server %1 did not answer within the time allowed").arg(m_account.imap.host));
        return;
    }
    try {
        m_imap.done(QDeadlineTimer(m_account.timeoutMs));
    } catch (const MailError &error) {
        fail(error.description());
        return;
    }
    // Changes are still noticed in this state; the timer now limits the wait for the tagged
    // answer.
    m_state = State::Ending;
    m_renew.start(m_account.timeoutMs);
}

void ImapIdleWatch::fail(const QString &why)
{
    // Breaking the connection comes back here through the socket's own signals.
    if (m_lost)
        return;
    // Set before the callback, so lost is called at most once.
    m_lost = true;
    m_live = false;
    m_renew.stop();
    m_calls.lost(why);
}
