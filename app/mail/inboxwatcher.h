#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class InboxWatch;

// Watches the inbox of the mail session and tells when it has changed, once a burst of
// changes has settled: a delivery of many messages, or another copy working through the
// inbox, is told once, not once a file. Everything happens on the thread that made it.
class InboxWatcher : public QObject
{
public:
    // A change is told when no other came for SettleMs, and never later than MostWaitMs after
    // the first one.
    static constexpr int SettleMs = 40;
    static constexpr int MostWaitMs = 250;

    explicit InboxWatcher(std::function<void()> changed, QObject *parent = nullptr);
    ~InboxWatcher() override;

    // Starts watching the session's inbox unless it is watched already; false when it is not
    // watched: no session, a mail system that cannot tell of changes, or a watch that cannot
    // be set up now.
    bool Watch();
    void Stop();
    bool Watching() const { return m_watch != nullptr; }
    // True once the mail system said it cannot tell of changes; Stop forgets it.
    bool Unwatchable() const { return m_unwatchable; }

private:
    void changedNow();
    void lost();

    std::function<void()> m_changed;
    std::unique_ptr<InboxWatch> m_watch;
    QTimer m_settle;
    QElapsedTimer m_firstChange;
    bool m_unwatchable = false;
};
