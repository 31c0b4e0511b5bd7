#include "mail/inboxwatcher.h"

#include <algorithm>

#include "mail/mailsession.h"
#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailworker.h"
#include "platform/apperror.h"

InboxWatcher::InboxWatcher(std::function<void()> changed, std::function<void()> liveChanged, QObject *parent)
    : QObject(parent)
    , m_changed(std::move(changed))
    , m_liveChanged(std::move(liveChanged))
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_firstChange.invalidate();
        m_changed();
    });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // Setting up a watch is a mail call: not in the middle of another.
        WhenMailIdle(this, [this] {
            if (m_wanted && !m_watch)
                start();
        });
    });
}

InboxWatcher::~InboxWatcher() = default;

bool InboxWatcher::Watch()
{
    m_wanted = true;
    if (m_watch)
        return true;
    if (m_unwatchable)
        return false;
    return start();
}

void InboxWatcher::RetryNow()
{
    if (m_wanted && !m_watch && !m_unwatchable) {
        m_retry.stop();
        start();
    }
}

void InboxWatcher::Stop()
{
    const bool wasShown = m_live || Down();
    m_wanted = false;
    m_watch.reset();
    m_settle.stop();
    m_retry.stop();
    m_firstChange.invalidate();
    m_retryMs = FirstRetryMs;
    m_downReason.clear();
    m_unwatchable = false;
    m_live = false;
    if (wasShown && m_liveChanged)
        m_liveChanged();
}

bool InboxWatcher::start()
{
    try {
        const auto backend = SessionBackend(MailSession::shared().MAPISession1.SessionID());
        m_watch = backend->watchInbox({[this] { changedNow(); }, [this](const QString &why) { lost(why); },
                                       [this] { becameLive(false); }});
    } catch (const AppError &error) {
        failed(error.description());
        return false;
    }
    if (!m_watch) {
        // Not down: the mail system never tells of changes, and the poll is all there is.
        m_unwatchable = true;
        const bool wasDown = Down();
        m_downReason.clear();
        if (wasDown && m_liveChanged)
            m_liveChanged();
        return false;
    }
    if (m_watch->live())
        becameLive(true);
    return true;
}

void InboxWatcher::becameLive(bool atSetUp)
{
    if (m_live)
        return;
    m_live = true;
    m_retryMs = FirstRetryMs;
    // What arrived while nothing watched, or while the watch was on its way, is told now.
    if (Down() || !atSetUp)
        changedNow();
    m_downReason.clear();
    if (m_liveChanged)
        m_liveChanged();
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

void InboxWatcher::lost(const QString &why)
{
    // The watch calls from inside its own work: it is destroyed once that has returned. What
    // changed before it stopped is still told.
    std::shared_ptr<InboxWatch> stopped(std::move(m_watch));
    QTimer::singleShot(0, this, [stopped] {});
    failed(why);
}

void InboxWatcher::failed(const QString &why)
{
    m_live = false;
    const bool changed = m_downReason != why;
    m_downReason = why.isEmpty() ? QStringLiteral("The inbox cannot be watched") : why;
    m_retry.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, MostRetryMs);
    if (changed && m_liveChanged)
        m_liveChanged();
}
