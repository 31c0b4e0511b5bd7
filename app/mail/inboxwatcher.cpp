/*
 * Gathers bursts of inbox changes into one callback. Watch() opens a watch on the session's
 * backend, whose reports restart a short timer; the callback runs when that timer ends. Stop()
 * also forgets that a backend offered no watch.
 */
#include "mail/inboxwatcher.h"

#include <algorithm>

#include "mail/mailsession.h"
#include "mail/mapi/mailbackend.h"
#include "platform/apperror.h"

InboxWatcher::InboxWatcher(std::function<void()> changed, QObject *parent)
    : QObject(parent)
    , m_changed(std::move(changed))
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Cleared first, so a change reported during the callback opens a new burst.
        m_firstChange.invalidate();
        m_changed();
    });
}

InboxWatcher::~InboxWatcher() = default;

bool InboxWatcher::Watch()
{
    if (m_watch)
        return true;
    if (m_unwatchable)
        return false;
    try {
        const auto backend = SessionBackend(MailSession::shared().MAPISession1.SessionID());
        m_watch = backend->watchInbox({[this] { changedNow(); }, [this] { lost(); }});
    } catch (const AppError &) {
        // A failure is not remembered: the next call tries again.
        return false;
    }
    m_unwatchable = !m_watch;
    return !m_unwatchable;
}

void InboxWatcher::Stop()
{
    m_watch.reset();
    m_settle.stop();
    m_firstChange.invalidate();
    m_unwatchable = false;
}

void InboxWatcher::changedNow()
{
    if (!m_firstChange.isValid())
        m_firstChange.start();
    // Each change postpones the callback by up to SettleMs, but once the first is MostWaitMs old
    // the delay is clamped to 0.
    const qint64 left = MostWaitMs - m_firstChange.elapsed();
    m_settle.start(static_cast<int>(std::clamp<qint64>(left, 0, SettleMs)));
}

void InboxWatcher::lost()
{
    // The watch calls from inside its own work: it is destroyed once that has returned. What
    // changed before it stopped is still told.
    std::shared_ptr<InboxWatch> stopped(std::move(m_watch));
    // The move left m_watch empty, so Watch() can already start a new one.
    QTimer::singleShot(0, this, [stopped] {});
}
