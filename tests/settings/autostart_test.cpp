// The desktop's autostart entry: what the desktop reads back from it for any program path, and
// the entry that cannot be read or written.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "desktopentry.h"
#include "settings/autostart.h"
#include "settings/settingsstore.h"

TEST(Autostart, TheDesktopStartsTheProgramAtItsPathWhateverThePathHolds)
{
    const char *const paths[] = {
        "/opt/ringwell/ringwell",
        "/opt/Ring Well/ringwell",
        "/home/pat/it's \"here\"/ring$well",
        "/home/pat/back\\slash/100%/`ringwell`",
        "/home/pat/Téléphone/ringwell",
    };
    for (const char *raw : paths) {
        const QString path = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        WriteAutostartEntry(path);
        EXPECT_EQ(DesktopEntryComplaints(AutostartEntryPath()), QString());
        EXPECT_EQ(DesktopEntryCommand(AutostartEntryPath()), QStringList({path, QStringLiteral("--minimized")}));
        EXPECT_TRUE(AutostartEntryPresent());
    }
    RemoveAutostartEntry();
    EXPECT_FALSE(AutostartEntryPresent());
    RemoveAutostartEntry();  // already gone: nothing to do
    EXPECT_THROW(WriteAutostartEntry(QStringLiteral("/opt/ring\nwell")), SettingsError);
}

TEST(Autostart, AnEntryThatCannotBeReadOrWrittenIsAnErrorAndChangesNothing)
{
    const QString entry = AutostartEntryPath();
    const QString folder = QFileInfo(entry).path();
    ASSERT_TRUE(QDir().mkpath(folder));

    // A pipe in the entry's place is not read, so nothing waits on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    EXPECT_THROW(AutostartEntryPresent(), SettingsError);
    QFile::remove(entry);

    // A file where the folder should be: the entry cannot be written, and the file stays.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    EXPECT_THROW(WriteAutostartEntry(QStringLiteral("/opt/ringwell/ringwell")), SettingsError);
    EXPECT_FALSE(AutostartEntryPresent());
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), "not a folder");
}
