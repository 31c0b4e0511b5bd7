/*
 * Keeps a mail backend on a worker thread of its own while the UI thread uses it through a proxy.
 * OpenOnWorker builds the real backend there, and the proxy runs its operations as tasks on that
 * worker and hands back their results. Inbox news goes the other way: callbacks of the real watch
 * are queued to the UI thread through a small shared record. The real backend and watch are
 * deleted on the worker too.
 */
#include "mail/mapi/workerbackend.h"

#include <QCoreApplication>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mailworker.h"
#include "mail/mapi/profiles.h"
#include "platform/secretmemory.h"

namespace {

// What the watch tells reaches the thread that set it up through this; touched there only.
struct WatchTold {
    InboxWatchCalls calls;
    bool live = false;
    bool ended = false;
};

// Runs a call of the watch on the UI thread, unless the watch has ended by then.
void Tell(const std::shared_ptr<WatchTold> &told, std::function<void(WatchTold &)> call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The ended test runs when the queued call arrives, not when it is posted, because the watch
    // may be destroyed in between. The captured pointer keeps the record alive until then.
    QMetaObject::invokeMethod(app, [told, call = std::move(call)] {
        if (!told->ended)
            call(*told);
    }, Qt::QueuedConnection);
}

// Ends what lives on the worker: by the time the session or watch is gone, so is what it
// held (a connection logged out, a file watch stopped), unless the UI thread already waits
// for a call or the user stops waiting; it then ends on the worker when its turn comes.
void LetGo(MailWorker &worker, const std::function<void()> &end)
{
    if (MailCallWaiting()) {
        worker.post(end);
        return;
    }
    // Both callers are destructors, and an exception leaving a destructor ends the program, so a
    // MailError stops here.
    try {
        worker.run(end);
    } catch (const MailError &) {
    }
}

class WorkerWatch : public InboxWatch
{
public:
    WorkerWatch(std::shared_ptr<MailWorker> worker, InboxWatch *real, std::shared_ptr<WatchTold> told)
        : m_worker(std::move(worker)), m_real(real), m_told(std::move(told))
    {
    }
    ~WorkerWatch() override
    {
        // Set before the real watch is ended, so that news already queued, or queued while it
        // ends, no longer reaches the caller.
        m_told->ended = true;
        InboxWatch *real = m_real;
        LetGo(*m_worker, [real] { delete real; });
    }
    bool live() const override { return m_told->live; }

private:
    std::shared_ptr<MailWorker> m_worker;
    InboxWatch *m_real;  // lives on the worker
    std::shared_ptr<WatchTold> m_told;
};

class WorkerBackend : public MailBackend
{
public:
    WorkerBackend(std::shared_ptr<MailWorker> worker, MailBackend *real, AddressEntry self)
        : m_worker(std::move(worker)), m_real(real), m_self(std::move(self))
    {
    }
    ~WorkerBackend() override
    {
        // The task captures the pointer and not this object, because a posted task may run after
        // the proxy is gone.
        MailBackend *real = m_real;
        LetGo(*m_worker, [real] { delete real; });
    }

    AddressEntry self() const override { return m_self; }
    void downloadMail() override
    {
        MailBackend *real = m_real;
        m_worker->run([real] { real->downloadMail(); });
    }
    QList<MessageHeader> fetch(const QString &messageClass) override
    {
        // Arguments are copied into the task, here and below, so it does not depend on the
        // caller's variables.
        MailBackend *real = m_real;
        return m_worker->run<QList<MessageHeader>>([real, messageClass] { return real->fetch(messageClass); });
    }
    QString readNoteText(const QString &id, bool markRead) override
    {
        MailBackend *real = m_real;
        return m_worker->run<QString>([real, id, markRead] { return real->readNoteText(id, markRead); });
    }
    void send(const OutgoingMessage &message) override
    {
        MailBackend *real = m_real;
        m_worker->run([real, message] { real->send(message); });
    }
    QString save(const QString &id, const OutgoingMessage &message) override
    {
        MailBackend *real = m_real;
        return m_worker->run<QString>([real, id, message] { return real->save(id, message); });
    }
    void remove(const QString &id) override
    {
        MailBackend *real = m_real;
        m_worker->run([real, id] { real->remove(id); });
    }
    QList<AddressEntry> addressBook() override
    {
        MailBackend *real = m_real;
        return m_worker->run<QList<AddressEntry>>([real] { return real->addressBook(); });
    }
    AddressEntry resolve(const QString &name) override
    {
        MailBackend *real = m_real;
        return m_worker->run<AddressEntry>([real, name] { return real->resolve(name); });
    }
    std::unique_ptr<InboxWatch> watchInbox(InboxWatchCalls calls) override;

private:
    std::shared_ptr<MailWorker> m_worker;
    MailBackend *m_real;  // made, used and destroyed on the worker
    AddressEntry m_self;
};

std::unique_ptr<InboxWatch> WorkerBackend::watchInbox(InboxWatchCalls calls)
{
    auto told = std::make_shared<WatchTold>();
    told->calls = std::move(calls);
    MailBackend *real = m_real;
    // The real watch is asked for its state on the worker, so the first answer comes back together
    // with the watch in one task.
    struct Made {
        std::unique_ptr<InboxWatch> watch;
        bool live = false;
    };
    Made made = m_worker->run<Made>([real, told] {
        InboxWatchCalls forward;
        forward.changed = [told] { Tell(told, [](WatchTold &t) { if (t.calls.changed) t.calls.changed(); }); };
        forward.lost = [told](const QString &why) {
            Tell(told, [why](WatchTold &t) {
                // The state changes before the caller's function runs, so a live() asked from
                // inside it already gives the new value.
                t.live = false;
                if (t.calls.lost)
                    t.calls.lost(why);
            });
        };
        forward.live = [told] {
            Tell(told, [](WatchTold &t) {
                t.live = true;
                if (t.calls.live)
                    t.calls.live();
            });
        };
        std::unique_ptr<InboxWatch> watch = real->watchInbox(std::move(forward));
        const bool live = watch && watch->live();
        return Made{std::move(watch), live};
    });
    if (!made.watch)
        return nullptr;
    told->live = made.live;
    // Ownership passes to the proxy, whose destructor deletes the real watch on the worker; a
    // unique_ptr kept here would delete it on this thread.
    return std::make_unique<WorkerWatch>(m_worker, made.watch.release(), told);
}

} // namespace

std::unique_ptr<MailBackend> OpenOnWorker(const BackendKind &kind, const MailProfile &profile,
                                          const SecretBytes &password)
{
    auto worker = std::make_shared<MailWorker>();
    struct Opened {
        std::unique_ptr<MailBackend> backend;
        AddressEntry self;
    };
    const auto open = kind.open;
    Opened opened = worker->run<Opened>([open, profile, password] {
        std::unique_ptr<MailBackend> backend = open(profile, password);
        // Asked once, on the worker; the proxy then answers self() from this copy without a task.
        AddressEntry self = backend->self();
        return Opened{std::move(backend), self};
    });
    // Watches made later share the worker, so it lasts until they and the proxy have let go of it.
    return std::make_unique<WorkerBackend>(std::move(worker), opened.backend.release(), opened.self);
}
