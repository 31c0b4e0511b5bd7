// Another copy of the program sets the hidden poke box of the running one by its handle.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "mainwin/frmmain.h"
#include "platform/paths.h"
#include "platform/windowregistry.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/settingsstore.h"

namespace {

// Runs the other copy's side on a thread of its own while this one's event loop serves the box.
bool SetTextFromAnotherCopy(qint64 handle, const QString &text)
{
    // The sending side gets its own registry on the other thread and copies of the handle and the
    // text, so it shares no object with the test and finds the box by the handle alone.
    std::future<bool> result = std::async(std::launch::async, [handle, text] {
        return LocalWindowRegistry().setWindowText(handle, text);
    });
    QElapsedTimer timer;
    timer.start();
    // The box belongs to this thread, so a sender waiting for it needs these turns of the event
    // loop; blocking on the future at once would leave the request unserved. The ten seconds bound
    // only this loop: get() below still waits until the other thread has returned.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready && timer.elapsed() < 10000)
        QApplication::processEvents();
    return result.get();
}

} // namespace

TEST(PokeBox, TextSentToTheHandleReachesTheBox)
{
    QLineEdit box;
    LocalWindowRegistry registry;
    const qint64 handle = registry.registerTextBox(&box);
    ASSERT_GT(handle, 0);
    const QFileInfo socket(LocalWindowRegistry::socketPath(handle));
    EXPECT_TRUE(socket.exists());
    // The mask keeps only the named bits, so zero means that none of them is set.
    EXPECT_EQ(QFileInfo(RuntimeDirectory()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // The last text has letters outside ASCII, so one that lost characters on the way would fail
    // the comparison. Each text must also replace the one before it, not be added to it.
    const QString texts[] = {QStringLiteral("1ABC"), QStringLiteral("0"), QStringLiteral("7\u00e9t\u00e9 \u4e2d")};
    for (const QString &text : texts) {
        EXPECT_TRUE(SetTextFromAnotherCopy(handle, text));
        EXPECT_EQ(box.text(), text);
    }
    registry.unregisterTextBox(handle);
    EXPECT_FALSE(QFileInfo::exists(LocalWindowRegistry::socketPath(handle)));
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, HandlesThatNameNoBoxFail)
{
    LocalWindowRegistry registry;
    // These calls run on this thread without the event loop being served: no box stands behind
    // zero, a negative number or a number that was never registered, so there is nothing to wait
    // for.
    EXPECT_FALSE(registry.setWindowText(0, QStringLiteral("0")));
    EXPECT_FALSE(registry.setWindowText(-5, QStringLiteral("0")));
    EXPECT_FALSE(registry.setWindowText(123456, QStringLiteral("0")));
    // A handle left behind by a copy that ended without unloading: a socket file, no listener.
    QLineEdit box;
    const qint64 handle = registry.registerTextBox(&box);
    ASSERT_GT(handle, 0);
    QFile::copy(LocalWindowRegistry::socketPath(handle), LocalWindowRegistry::socketPath(handle) + QStringLiteral("x"));
    registry.unregisterTextBox(handle);
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, BoxGoneWithItsWindow)
{
    LocalWindowRegistry registry;
    qint64 handle = 0;
    {
        // The box is destroyed at the end of this block without a call to unregisterTextBox, while
        // the registry lives on. The handle must stop working all the same.
        QLineEdit box;
        handle = registry.registerTextBox(&box);
        ASSERT_GT(handle, 0);
    }
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, OverlongTextIsRefused)
{
    QLineEdit box;
    LocalWindowRegistry registry;
    const qint64 handle = registry.registerTextBox(&box);
    // An x takes at least one byte in any encoding, so this text is over the limit by the smallest
    // step.
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QString(LocalWindowRegistry::MaxTextBytes + 1, QLatin1Char('x'))));
    EXPECT_TRUE(box.text().isEmpty());
    // A peer that announces more than the limit is cut off without the box changing.
    std::future<QByteArray> reply = std::async(std::launch::async, [handle] {
        QLocalSocket socket;
        socket.connectToServer(LocalWindowRegistry::socketPath(handle));
        // The distinct answer keeps a failed connection from passing as a cut-off, which is
        // expected to read as empty.
        if (!socket.waitForConnected(2000))
            return QByteArray("no connection");
        // Read with the high byte first, the four bytes announce 2147483647 bytes, yet only 100
        // follow. The length is given to QByteArray explicitly.
        socket.write(QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(100, 'x'));
        socket.waitForBytesWritten(2000);
        socket.waitForReadyRead(2000);
        return socket.readAll();
    });
    // No limit is needed here: the three waits on the other thread end after two seconds each at
    // the latest.
    while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents();
    EXPECT_EQ(reply.get(), QByteArray());
    EXPECT_TRUE(box.text().isEmpty());
    // A refusal must not end the service: the same handle still takes a text of proper length.
    EXPECT_TRUE(SetTextFromAnotherCopy(handle, QStringLiteral("1ok")));
}

TEST(PokeBox, TwoBoxesGetTwoHandles)
{
    QLineEdit first, second;
    LocalWindowRegistry registry;
    const qint64 a = registry.registerTextBox(&first);
    const qint64 b = registry.registerTextBox(&second);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(SetTextFromAnotherCopy(b, QStringLiteral("second")));
    EXPECT_TRUE(first.text().isEmpty());
    EXPECT_EQ(second.text(), QStringLiteral("second"));
}

TEST(PokeBox, RunningMainWindowTakesACommandThroughItsStoredHandle)
{
    // Declared before the window, so it outlives it and records the boxes the window asks for,
    // compared below.
    ScriptedBoxesScope boxes;
    frmMain window;
    const QString stored = GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"));
    ASSERT_TRUE(stored.startsWith(QLatin1Char(' ')));
    // The setting holds the number behind a space, as " 123" for 123.
    const qint64 handle = stored.trimmed().toLongLong();
    EXPECT_EQ(handle, window.PokeHandle());
    // The command opens a message this window does not list: it says so.
    EXPECT_TRUE(SetTextFromAnotherCopy(handle, QStringLiteral("1ABC")));
    EXPECT_EQ(boxes.boxes().asked, (std::vector<AskedBox>{{QStringLiteral("Unable to Open Message in Pending Messages List"),
                                                          MsgBoxStyle::Exclamation, QStringLiteral("DoMailCommand Error")}}));
    // The text was delivered, so an empty box here means that the window cleared it after taking
    // the command.
    EXPECT_TRUE(window.txtPoke->text().isEmpty());
    window.close();
    // The stored handle becomes 0, which setWindowText refuses, so a copy that reads the setting
    // later reaches no box.
    EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")), QStringLiteral("0"));
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

// The registry's folder under the runtime folder must be the user's own and closed to others;
// one that is not gives way to a private folder under the user's cache folder.
TEST(PokeBox, RuntimeDirectoryThatIsNotPlainlyOursIsNotUsed)
{
    // The test needs XDG_CACHE_HOME to hold an absolute path: unset, this would be a relative
    // path, and no absolute folder name begins with that.
    const QString cache = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("Ringwell"));
    struct Row {
        std::function<void(const QString &shared, const QString &elsewhere)> make;
        bool shared;  // the folder under the runtime folder is used
        const char *what;
    };
    // Builds the maker for a row: a real folder with full rights for its owner plus the given bits
    // for others. The rights are set after mkpath, so the umask has no say in them.
    const auto ownFolder = [](QFileDevice::Permissions others) {
        return [others](const QString &shared, const QString &) {
            ASSERT_TRUE(QDir().mkpath(shared));
            QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | others);
        };
    };
    // In octal the two real folders start as 0705 and 0703. The first is used once it is closed to
    // others; the second could have been written to by others, so the cache folder takes its
    // place.
    const Row rows[] = {
        {[](const QString &shared, const QString &elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, shared)); }, false,
         "a link to a folder of someone's choice"},
        {ownFolder(QFileDevice::ReadOther | QFileDevice::ExeOther), true, "our own, that others can read: closed before use"},
        {ownFolder(QFileDevice::WriteOther | QFileDevice::ExeOther), false, "our own, that others could have filled"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir base;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(base.isValid() && elsewhere.isValid());
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        // Set before the registry is used and kept until the box is unregistered, so that both
        // sides work with the same folder throughout the row.
        qputenv("XDG_RUNTIME_DIR", base.path().toLocal8Bit());
        // For user 1000 this is ringwell-1000 in the temporary folder. The name must match the one
        // the program forms, or the row that expects the shared folder fails.
        const QString shared = base.filePath(QStringLiteral("ringwell-%1").arg(getuid()));
        row.make(shared, elsewhere.path());

        QLineEdit box;
        LocalWindowRegistry registry;
        const qint64 handle = registry.registerTextBox(&box);
        EXPECT_GT(handle, 0);
        EXPECT_TRUE(SetTextFromAnotherCopy(handle, QStringLiteral("1ABC")));
        EXPECT_EQ(box.text(), QStringLiteral("1ABC"));
        const QFileInfo folder(RuntimeDirectory());
        EXPECT_EQ(folder.absoluteFilePath().startsWith(row.shared ? shared : cache), true) << qPrintable(folder.absoluteFilePath());
        EXPECT_FALSE(folder.isSymLink());
        // All six bits must be clear, whichever folder was chosen; in the second row this shows
        // that the 5 of 0705 was taken away.
        EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  0);
        // In the link's row this proves that nothing was written through the link to its target.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        registry.unregisterTextBox(handle);
        // The environment belongs to the whole process, so the next row and later tests would
        // otherwise inherit a folder that is deleted with base.
        qputenv("XDG_RUNTIME_DIR", previous);
    }
}
