// The main window's side of the alerts: making them with the fetch a poll runs, and what the
// status bar and the tray icon take from them. The alerts themselves are Notifications
// (notifications.h), which Timer1's tick and a fetch that finds new messages call.
#include "mail/inboxwatcher.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/notifications.h"

Notifications &frmMain::Alerts()
{
    if (!m_notifications) {
        m_notifications = new Notifications(
            this,
            [this] {
            FetchPhoneMessages(false, std::nullopt);
            CheckReturnReceiptsIntoLog();
            TakeFollowUps();
            },
            [this] { RefreshMsgCount(); });
    }
    return *m_notifications;
}

QString frmMain::AlertsDownReason() const
{
    return m_notifications && m_notifications->Watcher().Down() ? m_notifications->Watcher().DownReason() : QString();
}

void frmMain::WatchAgainIfDown()
{
    // The mail system answers again: a watch that stopped need not wait for its next try.
    if (m_notifications)
        m_notifications->Watcher().RetryNow();
}

void frmMain::ShowCountsInTray(int total, int unread)
{
    if (m_notifications)
        m_notifications->ShowCounts(total, unread);
}

void frmMain::AlertUnreadAgain(const QDateTime &now, int minutes)
{
    int total = 0, unread = 0;
    CountInboxMessages(total, unread);
    if (unread == 0) {
        m_unreadSince = QDateTime();
    } else if (!m_unreadSince.isValid()) {
        m_unreadSince = now;
    } else if (m_unreadSince.secsTo(now) >= qint64(minutes) * 60) {
        m_unreadSince = now;
        Alerts().NotifyNewMessages();
    }
}
