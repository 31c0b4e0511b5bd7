// Another copy of the program sets the hidden poke box of the running one by its handle.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/paths.h"
#include "platform/windowregistry.h"
#include "qtprint.h"
#include "recordingmain.h"
#include "settings/settingsstore.h"

namespace {

// Runs the other copy's side on a thread of its own while this one's event loop serves the box.
bool SetTextFromAnotherCopy(qint64 handle, const QString &text)
{
    // The worker makes a LocalWindowRegistry of its own that has registered nothing, so the number
    // alone must lead it to the box. handle and text are captured by value, so it shares no
    // variable with the caller.
    std::future<bool> result = std::async(std::launch::async, [handle, text] {
        return LocalWindowRegistry().setWindowText(handle, text);
    });
    QElapsedTimer timer;
    timer.start();
    // Waiting without processEvents would leave the request unanswered, since the box belongs to
    // this thread. After 10 seconds the loop stops serving events, but get() still waits until
    // setWindowText returns on its own.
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
    // A failed registration returns 0, so the test stops here before a path is built from such a
    // handle.
    ASSERT_GT(handle, 0);
    const QFileInfo socket(LocalWindowRegistry::socketPath(handle));
    EXPECT_TRUE(socket.exists());
    // The mask must come out empty: a folder open to its owner alone passes, while one that its
    // group can read leaves ReadGroup set and fails.
    EXPECT_EQ(QFileInfo(RuntimeDirectory()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // The last text has 6 characters but 10 bytes in UTF-8 (1+2+1+2+1+3), so counting characters
    // as bytes would cut it short.
    const QString texts[] = {QStringLiteral("1ABC"), QStringLiteral("0"), QStringLiteral("7\u00e9t\u00e9 \u4e2d")};
    for (const QString &text : texts) {
        EXPECT_TRUE(SetTextFromAnotherCopy(handle, text));
        // The new text replaces the old one: after "1ABC", sending "0" must leave "0" and not
        // "1ABC0".
        EXPECT_EQ(box.text(), text);
    }
    registry.unregisterTextBox(handle);
    EXPECT_FALSE(QFileInfo::exists(LocalWindowRegistry::socketPath(handle)));
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, HandlesThatNameNoBoxFail)
{
    LocalWindowRegistry registry;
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
    // Declared outside the block, so that the number outlives the box it was given for.
    qint64 handle = 0;
    {
        QLineEdit box;
        handle = registry.registerTextBox(&box);
        ASSERT_GT(handle, 0);
    }
    // The registry is still alive and unregisterTextBox was not called, so the refusal has to come
    // from the end of the box itself.
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, OverlongTextIsRefused)
{
    QLineEdit box;
    LocalWindowRegistry registry;
    const qint64 handle = registry.registerTextBox(&box);
    // One byte over the limit, as a Latin-1 'x' takes a single byte.
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QString(LocalWindowRegistry::MaxTextBytes + 1, QLatin1Char('x'))));
    EXPECT_TRUE(box.text().isEmpty());
    // A peer that announces more than the limit is cut off without the box changing.
    std::future<QByteArray> reply = std::async(std::launch::async, [handle] {
        QLocalSocket socket;
        socket.connectToServer(LocalWindowRegistry::socketPath(handle));
        // This text differs from the empty reply expected below, so a failed connection cannot
        // pass for a refusal.
        if (!socket.waitForConnected(2000))
            return QByteArray("no connection");
        // Read with the high byte first, the four bytes announce 2,147,483,647 bytes, of which 100
        // follow.
        socket.write(QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(100, 'x'));
        socket.waitForBytesWritten(2000);
        socket.waitForReadyRead(2000);
        return socket.readAll();
    });
    while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents();
    EXPECT_EQ(reply.get(), QByteArray());
    EXPECT_TRUE(box.text().isEmpty());
    // A refusal ends that exchange and not the registration: the same handle still takes a text of
    // proper length.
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
    RecordingMain window;
    const QString stored = GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"));
    ASSERT_TRUE(stored.startsWith(QLatin1Char(' ')));
    // The leading space belongs to the stored form; " 57", for example, gives the handle 57.
    const qint64 handle = stored.trimmed().toLongLong();
    EXPECT_EQ(handle, window.PokeHandle());
    EXPECT_TRUE(SetTextFromAnotherCopy(handle, QStringLiteral("1ABC")));
    EXPECT_EQ(window.calls, QStringList({"DoMailCommand(1ABC)"}));
    // The box is emptied once its text has been handed on as a command.
    EXPECT_TRUE(window.txtPoke->text().isEmpty());
    window.close();
    // Closing stores "0", a handle that setWindowText refuses, so a copy that reads the setting
    // later finds no box.
    EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")), QStringLiteral("0"));
    EXPECT_FALSE(SetTextFromAnotherCopy(handle, QStringLiteral("0")));
}

TEST(PokeBox, RuntimeDirectoryThatIsNotPlainlyOursIsNotUsed)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", base.path().toLocal8Bit());
    // Someone made the registry's folder a link to a folder of their choice.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), RuntimeDirectory()));
    QLineEdit box;
    LocalWindowRegistry registry;
    // The refusal shows as handle 0, and the next check makes sure nothing was written through the
    // link.
    EXPECT_EQ(registry.registerTextBox(&box), 0);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // A folder of our own that others can read is closed before use.
    QFile::remove(RuntimeDirectory());
    // QFile::remove took away the link and not its target, so mkpath can now make a real folder at
    // the same path.
    ASSERT_TRUE(QDir().mkpath(RuntimeDirectory()));
    QFile::setPermissions(RuntimeDirectory(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The registry that refused a moment ago must accept now, so a refusal may not be remembered.
    const qint64 handle = registry.registerTextBox(&box);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(QFileInfo(RuntimeDirectory()).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    registry.unregisterTextBox(handle);
    qputenv("XDG_RUNTIME_DIR", previous);
}
