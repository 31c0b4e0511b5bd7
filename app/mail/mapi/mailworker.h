#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QObject;
class QThread;

// A thread of its own for a mail system that can wait on the network or a slow share: the
// backend is made there, runs there and is destroyed there, so its sockets and files never
// leave it. The UI thread hands it one call at a time and waits for the answer (run), still
// painting and answering other copies while it waits.
class MailWorker
{
public:
    MailWorker();
    // Ends the thread once what was handed to it has run.
    ~MailWorker();
    MailWorker(const MailWorker &) = delete;
    MailWorker &operator=(const MailWorker &) = delete;

    // Runs work on the worker and gives what it gave, or throws what it threw. The calling
    // thread waits: the UI thread in an event loop that lets no input of the user through
    // but the way to cancel (MailWaitView); a cancelled wait throws MailError (failure) at
    // once, and the work is told to stop (MailCallCancelled). A call made while the UI thread
    // already waits for one throws MailError (failure): one mail operation at a time.
    // The work outlives a cancelled wait: it takes what it needs by value.
    template <class Result>
    Result run(std::function<Result()> work);
    void run(std::function<void()> work);

    // Hands work to the worker without waiting for it.
    void post(std::function<void()> work);

    // One call handed over: its work, and its answer once it has run.
    struct Call;

private:
    void wait(const std::shared_ptr<Call> &call);

    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;  // lives in m_thread: what is posted runs there
};

// Whether the mail call that the worker is running now was cancelled; false off a worker.
// Backends that wait in slices check it between them.
bool MailCallCancelled();

// Whether the UI thread is waiting for a mail call. Whatever would start another mail
// operation then (a poll, a watch telling of a change, a command from another copy) waits for
// WhenMailIdle.
bool MailCallWaiting();
// Runs then on the UI thread once no mail call is waited for (at once when none is), unless
// context has been destroyed by then.
void WhenMailIdle(QObject *context, std::function<void()> then);

// What the user sees of a wait for the mail system. The program installs one that shows the
// wait in the main window's status bar; without one a wait shows nothing and lets no input
// through.
class MailWaitView
{
public:
    virtual ~MailWaitView() = default;
    // The wait has gone on for a while: show it, with a way to run cancel.
    virtual void show(std::function<void()> cancel) = 0;
    // The wait has ended (shown or not).
    virtual void hide() = 0;
    // Whether a user's input event may reach its target while a wait goes on: the way to
    // cancel. Every other input event is dropped.
    virtual bool lets(QObject *target, QEvent *event) = 0;
};

// Replaces the view and returns the one replaced (none at first).
std::unique_ptr<MailWaitView> InstallMailWaitView(std::unique_ptr<MailWaitView> view);

// How long a wait goes on before it is shown.
constexpr int MailWaitShownAfterMs = 1000;

// -- template implementation

template <class Result>
Result MailWorker::run(std::function<Result()> work)
{
    const auto result = std::make_shared<std::optional<Result>>();
    try {
        run(std::function<void()>([result, work = std::move(work)] { result->emplace(work()); }));
    } catch (...) {
        // A cancelled call may still make its result: it is let go of on the worker, where
        // what it holds (a socket, a watch) belongs.
        post([result] {});
        throw;
    }
    return std::move(**result);
}
