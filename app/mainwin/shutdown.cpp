#include "mainwin/shutdown.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

#include "mail/modmail.h"
#include "platform/busypointer.h"
#include "platform/windowregistry.h"

namespace {

struct ShutDownState {
    bool underWay = false;
    // Windows in the order they first showed.
    QList<QPointer<QWidget>> loaded;
    int signalPipe[2] = {-1, -1};
    QtMessageHandler previousHandler = nullptr;
};

ShutDownState &state()
{
    static ShutDownState s;
    return s;
}

class LoadOrder : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !state().loaded.contains(widget))
                state().loaded.append(widget);
        }
        return false;
    }
};

// A signal handler may only write to a descriptor; the event loop reads it and shuts down.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(state().signalPipe[0], &byte, 1);
}

void ShutDownOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, state().signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(state().signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(state().signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        ShutDown();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void UnloadWindows()
{
    QList<QPointer<QWidget>> windows = state().loaded;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!windows.contains(widget))
            windows.append(widget);
    }
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (*it && (*it)->isVisible())
            (*it)->close();
    }
}

// What Qt's platform plugins say when the display server has gone away, just before they call
// exit() themselves.
bool DisplayLost(QtMsgType type, const QString &message)
{
    return type == QtWarningMsg
        && (message.startsWith(QLatin1String("The X11 connection broke"))
            || message.startsWith(QLatin1String("The Wayland connection broke")));
}

// The end of the desktop session takes the display away under the program. Qt tells it in a
// warning on the user-interface thread and then calls exit() from inside its event handling,
// which would run static destructors while the application and its threads still live. The
// warning is the last moment at which ShutDown can run; then the copy ends at once.
void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    state().previousHandler(type, context, message);
    if (!DisplayLost(type, message) || !qApp || QThread::currentThread() != qApp->thread() || state().underWay)
        return;
    ShutDown();
    // The windows stay on the stack left behind: none may stay reachable by another copy.
    Windows().unregisterAll();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

bool ShutDownUnderWay()
{
    return state().underWay;
}

void ShutDown()
{
    if (state().underWay)
        return;
    state().underWay = true;
    ShowHourglass();
    SignOffMail();
    UnloadWindows();
    RestoreNormalPointer();
    // Every event loop ends, a dialog's too, and none started later runs.
    QCoreApplication::exit(0);
}

void InstallShutDown()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The application owns the filter, so that it goes with the application.
    auto *order = new LoadOrder;
    order->setParent(qApp);
    qApp->installEventFilter(order);
    ShutDownOnSignals();
    state().previousHandler = qInstallMessageHandler(OnMessage);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &ShutDown);
}
