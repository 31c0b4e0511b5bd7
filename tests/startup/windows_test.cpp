// Windows found by their captions and brought forward through the window registry, by this copy
// and by another; other users of the machine reach none of them.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/windowregistry.h"
#include "qtprint.h"
#include "startup/modstartup.h"

namespace {

// The caller owns the window, and letting the pointer go destroys it. The tests rely on that both
// to end a window at a chosen moment and to leave none behind for the next test.
std::unique_ptr<QWidget> ShownWindow(const QString &caption)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(caption);
    window->show();
    return window;
}

// Runs what another copy would do on a thread of its own while this one's event loop serves
// the windows.
template <typename T>
T FromAnotherCopy(std::function<T()> work)
{
    // The async policy forces a real thread. A deferred task would never report ready, and the
    // loop below would not end.
    std::future<T> result = std::async(std::launch::async, work);
    // Waits in steps of 5 ms and handles events in between. Blocking in get() instead would stall
    // the event loop that has to serve the request, while the worker waits for its answer.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents();
    return result.get();
}

} // namespace

TEST(FindTopWindow, FindsACaptionContainingTheTextWhateverTheCase)
{
    Windows().trackTopLevelWindows();
    const auto main = ShownWindow(QStringLiteral("MAPI Ringwell"));
    const auto notifier = ShownWindow(QStringLiteral("Ringwell Notifier"));
    const auto untitled = ShownWindow(QString());
    struct Row {
        const char *text;
        // Null when no window should match, in which case the handle must be 0.
        const QWidget *found;
        const char *what;
    };
    // Each text fits at most one of the captions. "Ringwell" alone is left out because it occurs
    // in two of them.
    const Row rows[] = {
        {"Ringwell Notifier", notifier.get(), "the whole caption"},
        {"ringwell NOTIFIER", notifier.get(), "letter case ignored"},
        {"Notif", notifier.get(), "part of it"},
        {"MAPI", main.get(), "another window"},
        {"Spooler", nullptr, "no window"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const qint64 handle = FindTopWindow(QString::fromLatin1(row.text));
        if (!row.found) {
            EXPECT_EQ(handle, 0);
            continue;
        }
        ASSERT_NE(handle, 0);
        // A handle is only a number, so the window is recognised by its caption, which differs for
        // each of the three.
        EXPECT_EQ(Windows().windowText(handle), row.found->windowTitle());
    }
}

TEST(FindTopWindow, TheHiddenPokeBoxIsNoTopLevelWindow)
{
    Windows().trackTopLevelWindows();
    // The box is never shown, yet its title contains the text searched for below, so only its kind
    // can keep it out of the result.
    QLineEdit box;
    box.setWindowTitle(QStringLiteral("Ringwell Notifier"));
    const qint64 boxHandle = Windows().registerTextBox(&box);
    ASSERT_NE(boxHandle, 0);
    EXPECT_EQ(FindTopWindow(QStringLiteral("Ringwell")), 0);
    // The handle is a valid one, but it belongs to a text box, so the request to show it as a
    // window must be turned down.
    EXPECT_FALSE(FromAnotherCopy<bool>([boxHandle] { return LocalWindowRegistry().showWindowNormal(boxHandle); }));
}

// Another copy asks for a window's caption, shows it in its normal state and makes it active.
TEST(WindowRegistry, AnotherCopyReadsAndBringsForwardAWindow)
{
    Windows().trackTopLevelWindows();
    // With 300 characters, the caption read from the other copy must come back cut to exactly
    // MaxCaptionLength.
    const auto window = ShownWindow(QString(300, QLatin1Char('c')));
    const QList<qint64> handles = Windows().topLevelWindows();
    // Exactly one window also means that windows of earlier tests have left the list.
    ASSERT_EQ(handles.size(), 1);
    const qint64 handle = handles.first();
    EXPECT_EQ(FromAnotherCopy<QString>([handle] { return LocalWindowRegistry().windowText(handle); }),
              QString(LocalWindowRegistry::MaxCaptionLength, QLatin1Char('c')));

    // Minimizing keeps the maximized flag, so both are set here and the normal state has to clear
    // both.
    window->showMaximized();
    window->showMinimized();
    ASSERT_TRUE(FromAnotherCopy<bool>([handle] {
        LocalWindowRegistry registry;
        return registry.showWindowNormal(handle) && registry.setActiveWindow(handle);
    }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    // Activation arrives as an event from the window system, so it is waited for, not read at
    // once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

TEST(WindowRegistry, AWindowLeavesTheListWithItsDestruction)
{
    Windows().trackTopLevelWindows();
    auto first = ShownWindow(QStringLiteral("first"));
    const auto second = ShownWindow(QStringLiteral("second"));
    ASSERT_EQ(Windows().topLevelWindows().size(), 2);
    // Taken while the window still exists, since a search finds nothing afterwards. The stale
    // handle is then used to show that a destroyed window yields an empty caption and cannot be
    // activated.
    const qint64 gone = FindTopWindow(QStringLiteral("first"));
    first.reset();
    EXPECT_EQ(Windows().topLevelWindows().size(), 1);
    EXPECT_EQ(FindTopWindow(QStringLiteral("first")), 0);
    EXPECT_TRUE(FromAnotherCopy<QString>([gone] { return LocalWindowRegistry().windowText(gone); }).isEmpty());
    EXPECT_FALSE(FromAnotherCopy<bool>([gone] { return LocalWindowRegistry().setActiveWindow(gone); }));
}

// Even with the runtime folder opened up by mistake, another user's connection is refused
// before it can set a text or read a caption.
TEST(WindowRegistry, AnotherUserReachesNothing)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Windows().trackTopLevelWindows();
    QLineEdit box;
    const qint64 boxHandle = Windows().registerTextBox(&box);
    const auto window = ShownWindow(QStringLiteral("MAPI Ringwell"));
    ASSERT_NE(boxHandle, 0);
    const QByteArray boxPath = LocalWindowRegistry::socketPath(boxHandle).toLocal8Bit();
    // Found as this user: the other user cannot see this user's runtime folder, and would look
    // in /tmp instead, where another test's folder may be.
    const QByteArray folder = RuntimeDirectory().toLocal8Bit();

    // What another user's process gets: 0 nothing reached, 1 the folder listed, 2 a box changed.
    const auto otherUser = [&](bool openedUp) {
        if (openedUp) {
            chmod(folder.constData(), 0755);
            chmod(boxPath.constData(), 0777);
        }
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(9);
            int result = 0;
            if (access(folder.constData(), R_OK) == 0 && !openedUp)
                result = 1;
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            strncpy(address.sun_path, boxPath.constData(), sizeof address.sun_path - 1);
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                const char request[] = {'T', 0, 0, 0, 2, '0', 'X'};
                [[maybe_unused]] const ssize_t sent = write(fd, request, sizeof request);
                char reply = 0;
                if (read(fd, &reply, 1) == 1 && reply == '1')
                    result = 2;
            }
            _exit(result);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0)
            QApplication::processEvents();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(otherUser(false), 0);
    EXPECT_EQ(otherUser(true), 0) << "the peer's user is checked as well";
    QApplication::processEvents();
    EXPECT_TRUE(box.text().isEmpty());
}
