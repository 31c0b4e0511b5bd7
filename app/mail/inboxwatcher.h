#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class InboxWatch;

// Watches the inbox of the mail session and tells when it has changed, once a burst of
// changes has settled: a delivery of many messages, or another copy working through the
// inbox, is told once, not once a file. A watch that stops (a server that restarts or goes
// away) or cannot be set up is tried again by itself, at growing intervals, until it works;
// once it does, a change is told, for what came in meanwhile. Everything happens on the thread
// that made it.
class InboxWatcher : public QObject
{
public:
    // A change is told when no other came for SettleMs, and never later than MostWaitMs after
    // the first one.
    static constexpr int SettleMs = 40;
    static constexpr int MostWaitMs = 250;
    // The first try again comes after FirstRetryMs, each later one twice as late, at most
    // MostRetryMs.
    static constexpr int FirstRetryMs = 1000;
    static constexpr int MostRetryMs = 60000;

    // changed: the inbox has changed. liveChanged (may be empty): Live or Down changed.
    explicit InboxWatcher(std::function<void()> changed, std::function<void()> liveChanged = {}, QObject *parent = nullptr);
    ~InboxWatcher() override;

    // Starts watching the session's inbox unless it is watched already; false when it is not
    // watched now: no session, a mail system that cannot tell of changes, or a watch that
    // cannot be set up now (it is tried again later).
    bool Watch();
    // Tries again at once a watch that is down, as when the mail system has just answered.
    void RetryNow();
    void Stop();
    // A watch is set up, live or on its way.
    bool Watching() const { return m_watch != nullptr; }
    // Changes are told as they happen.
    bool Live() const { return m_live; }
    // True once the mail system said it cannot tell of changes; Stop forgets it.
    bool Unwatchable() const { return m_unwatchable; }
    // Watching was asked for and worked or could, but is not working now; with the reason.
    bool Down() const { return !m_downReason.isEmpty(); }
    QString DownReason() const { return m_downReason; }

private:
    bool start();
    void changedNow();
    void becameLive(bool atSetUp);
    void lost(const QString &why);
    void failed(const QString &why);

    std::function<void()> m_changed;
    std::function<void()> m_liveChanged;
    std::unique_ptr<InboxWatch> m_watch;
    QTimer m_settle;
    QTimer m_retry;
    QElapsedTimer m_firstChange;
    int m_retryMs = FirstRetryMs;
    QString m_downReason;
    bool m_wanted = false;
    bool m_unwatchable = false;
    bool m_live = false;
};
