#include "mail/mapi/mailworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include "mail/mapi/mailerror.h"

struct MailWorker::Call {
    std::function<void()> work;   // set before it is posted; the worker drops it when done
    std::atomic<bool> cancelled{false};
    QMutex lock;
    QWaitCondition finished;
    bool done = false;            // under lock
    std::exception_ptr failure;   // under lock, with done
    QEventLoop *loop = nullptr;   // the UI thread's wait, touched on the UI thread only
};

namespace {

// A call to a store on this machine is mostly answered within this: no event loop is turned
// for it, so nothing else of the program can run in the middle of it.
constexpr int QuickAnswerMs = 10;
// How long the end of a worker may take before it is left to end by itself.
constexpr int EndWaitMs = 5000;

thread_local const std::atomic<bool> *t_cancelled = nullptr;

// The state of the UI thread's waits; touched on the UI thread only.
struct Waits {
    bool waiting = false;
    // The user cancelled a wait: the calls the same command goes on to make fail at once,
    // until the event loop turns again.
    bool cancelledThisTurn = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> whenIdle;
    std::unique_ptr<MailWaitView> view;
};

Waits &waits()
{
    static Waits state;
    return state;
}

bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Keeps the user's input from starting anything while a mail call is waited for: the window
// paints, other copies are answered, but only the way to cancel takes input.
class InputGate : public QObject
{
public:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!IsUserInput(event->type()))
            return false;
        // The program closing its own window (its shut-down) is no input of the user's.
        if (event->type() == QEvent::Close && !event->spontaneous())
            return false;
        MailWaitView *view = waits().view.get();
        if (view && view->lets(target, event))
            return false;
        // A window the user closes now closes once the call is over: its closing may sign
        // off, or ask about what it shows.
        if (event->type() == QEvent::Close) {
            event->ignore();
            WhenMailIdle(target, [target] { QMetaObject::invokeMethod(target, "close"); });
        }
        return true;
    }
};

void RunWhenIdle()
{
    // Each runs from the event loop after the operation that waited, and waits again if
    // another wait has begun by then.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> queued;
    std::swap(queued, waits().whenIdle);
    for (auto &[context, then] : queued) {
        if (!context)
            continue;
        QTimer::singleShot(0, context.data(), [context = context.data(), then = std::move(then)] {
            WhenMailIdle(context, then);
        });
    }
}

void Execute(const std::shared_ptr<MailWorker::Call> &call);

QString CancelledText()
{
    return QStringLiteral("The wait for the mail system was cancelled");
}

} // namespace

MailWorker::MailWorker()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("mail worker"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

MailWorker::~MailWorker()
{
    // Without the application nothing handed over would run: the thread ends with the process.
    if (!QCoreApplication::instance())
        return;
    QObject *context = m_context;
    post([context] {
        context->deleteLater();
        // What the TLS library keeps for this thread (its random generators) goes with it.
        OPENSSL_thread_stop();
        QThread::currentThread()->quit();
    });
    if (m_thread->wait(QDeadlineTimer(EndWaitMs))) {
        delete m_thread;
        return;
    }
    // Still in a call that cannot be cut short (a connection being made): it ends by itself
    // within the profile's time allowed.
    QThread *thread = m_thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

void MailWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

namespace {

void Execute(const std::shared_ptr<MailWorker::Call> &call)
{
    std::exception_ptr failure;
    t_cancelled = &call->cancelled;
    try {
        call->work();
    } catch (...) {
        failure = std::current_exception();
    }
    t_cancelled = nullptr;
    call->work = nullptr;  // what it took goes here, on the thread that used it
    {
        QMutexLocker locked(&call->lock);
        call->failure = failure;
        call->done = true;
    }
    call->finished.wakeAll();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [call] {
            if (call->loop)
                call->loop->quit();
        }, Qt::QueuedConnection);
    }
}

bool Finished(MailWorker::Call &call, QDeadlineTimer deadline)
{
    QMutexLocker locked(&call.lock);
    while (!call.done) {
        if (!call.finished.wait(&call.lock, deadline))
            return call.done;
    }
    return true;
}

} // namespace

void MailWorker::run(std::function<void()> work)
{
    const bool ui = OnUiThread();
    if (ui && waits().waiting)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The mail system is busy with another operation"));
    if (ui && waits().cancelledThisTurn)
        throw MailError(MailErrorNumber::Failure, CancelledText());
    const auto call = std::make_shared<Call>();
    call->work = std::move(work);
    post([call] { Execute(call); });
    if (!ui || Finished(*call, QDeadlineTimer(QuickAnswerMs)))
        Finished(*call, QDeadlineTimer(QDeadlineTimer::Forever));
    else
        wait(call);
    QMutexLocker locked(&call->lock);
    if (!call->done)
        throw MailError(MailErrorNumber::Failure, CancelledText());
    if (call->failure)
        std::rethrow_exception(call->failure);
}

void MailWorker::wait(const std::shared_ptr<Call> &call)
{
    Waits &state = waits();
    state.waiting = true;
    QEventLoop loop;
    call->loop = &loop;
    InputGate gate;
    QCoreApplication::instance()->installEventFilter(&gate);
    bool shown = false;
    QTimer showing;
    showing.setSingleShot(true);
    showing.setTimerType(Qt::PreciseTimer);
    QObject::connect(&showing, &QTimer::timeout, &loop, [&] {
        if (!state.view)
            return;
        shown = true;
        state.view->show([&loop, &state, call] {
            if (call->cancelled)
                return;
            call->cancelled = true;
            state.cancelledThisTurn = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [] { waits().cancelledThisTurn = false; });
            loop.quit();
        });
    });
    showing.start(MailWaitShownAfterMs);
    // The answer may have come before the loop began: its quit would then be lost.
    if (!Finished(*call, QDeadlineTimer(0)))
        loop.exec();
    call->loop = nullptr;
    QCoreApplication::instance()->removeEventFilter(&gate);
    if (shown && state.view)
        state.view->hide();
    state.waiting = false;
    RunWhenIdle();
}

bool MailCallCancelled()
{
    return t_cancelled && t_cancelled->load();
}

bool MailCallWaiting()
{
    return OnUiThread() && waits().waiting;
}

void WhenMailIdle(QObject *context, std::function<void()> then)
{
    if (!MailCallWaiting()) {
        then();
        return;
    }
    waits().whenIdle.emplace_back(context, std::move(then));
}

std::unique_ptr<MailWaitView> InstallMailWaitView(std::unique_ptr<MailWaitView> view)
{
    std::swap(waits().view, view);
    return view;
}
