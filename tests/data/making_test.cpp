// Making the two database files when the program is killed at any moment of it: the file's name
// holds a whole database or nothing, and the next start makes what is missing; what a making
// that never finished left under the name counts as missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <utime.h>

#include "data/jet/dbengine.h"
#include "data/modapp.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

const QString UserTables = QStringLiteral(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
const QString Journal = QStringLiteral("-journal");

struct Killed {
    bool finished = false;   // the program ended of itself, before the moment came
    QByteArray output;
};

// Runs the program with KILLPOINT at that moment of its work on files.
Killed RunUntilKilled(const QString &program, const QStringList &arguments, int point, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILLPOINT_LIBRARY));
    environment.insert(QStringLiteral("KILLPOINT"), QString::number(point));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    // The sanitizers' runtime comes after the preloaded library here.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit, process.readAllStandardOutput()};
}

// The two files, as the start-up check makes them and the program then uses them.
struct DataFile {
    const char *name;
    const char *making;    // the helper's command
    const char *tables;    // as the sqlite3 command lists them, one a line
    const char *told;      // the start-up check's box for a missing file
    void (Settings::*setPath)(const QString &);
    void (Settings::*setEnabled)(bool);
    bool (Settings::*enabled)() const;
};

const DataFile Files[] = {
    {"msglog.mdb", "make-log", "Messages\nRecipients", "A Message Log Database Will Now Be Created", &Settings::SetMessageLog,
     &Settings::SetMessageLogEnabled, &Settings::MessageLogEnabled},
    {"rgwell.mdb", "make-caller", "Caller", "A Caller Database Will Now Be Created", &Settings::SetCallerMDB,
     &Settings::SetCallerEnabled, &Settings::CallerEnabled},
};

// Starts as the program does with the feature on over the file, and uses the file: true when
// that worked and the feature stayed on. The boxes shown go to told.
bool NextStartUses(const DataFile &file, const QString &path, std::vector<AskedBox> &told)
{
    Settings &settings = Settings::shared();
    settings.SetMessageLogEnabled(false);
    settings.SetCallerEnabled(false);
    (settings.*file.setPath)(path);
    (settings.*file.setEnabled)(true);
    ScriptedBoxesScope boxes;
    CheckDatabases();
    bool used = false;
    if (QLatin1String(file.making) == QLatin1String("make-log")) {
        LogSlip slip;
        slip.caller = QStringLiteral("Dana Ruiz");
        QString errorText;
        used = LogMessage(slip, errorText) > 0;
        CloseLogDatabase();
    } else {
        OpenCallerDatabase();
        used = CallerDbOpen();
        CloseCallerDatabase();
    }
    told = boxes.boxes().asked;
    return used && (settings.*file.enabled)();
}

TEST(KilledMaking, LeavesAWholeFileOrNoneAndTheNextStartMakesIt)
{
    for (const DataFile &file : Files) {
        SCOPED_TRACE(file.name);
        for (int point = 1;; ++point) {
            SCOPED_TRACE(point);
            ASSERT_LT(point, 400) << "the making never ended";
            DataFolder folder;
            const QString path = folder.file(QLatin1String(file.name));
            const Killed killed = RunUntilKilled(QStringLiteral(JETOPEN_HELPER), {path, QLatin1String(file.making)},
                                                 point, folder.file(QStringLiteral("config")));
            if (killed.finished) {
                EXPECT_EQ(killed.output, QByteArray("made\n"));
            }
            const bool there = QFile::exists(path);
            if (there) {
                EXPECT_EQ(Sqlite3(path, UserTables), QString::fromLatin1(file.tables).split(QLatin1Char('\n'))) << "a half-made file";
            }
            EXPECT_FALSE(QFile::exists(path + Journal));

            std::vector<AskedBox> told;
            EXPECT_TRUE(NextStartUses(file, path, told));
            const std::vector<AskedBox> expected = there ? std::vector<AskedBox>{}
                : std::vector<AskedBox>{{QLatin1String(file.told), MsgBoxStyle::OkOnly | MsgBoxStyle::Information, AppTitle()}};
            EXPECT_EQ(told, expected);
            if (killed.finished || HasFailure())
                break;
        }
    }
}

// A journal as a program killed while making a database under the name leaves it beside an
// empty file: it would empty a new file of that name at its first open.
QByteArray JournalOfAKilledMaking()
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("made.mdb"));
    for (int point = 1; point < 50; ++point) {
        QFile::remove(path);
        QFile::remove(path + Journal);
        QFile(path).open(QIODevice::WriteOnly);
        RunUntilKilled(QStringLiteral("sqlite3"), {path, QStringLiteral("CREATE TABLE t(x)")}, point, folder.file(QStringLiteral("config")));
        QFile journal(path + Journal);
        if (QFileInfo(path).size() == 0 && journal.size() > 0 && journal.open(QIODevice::ReadOnly))
            return journal.readAll();
    }
    return {};
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Two minutes ago.
void Age(const QString &path)
{
    struct utimbuf times{};
    times.actime = times.modtime = time(nullptr) - 120;
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(KilledMaking, WhatAMakingThatNeverFinishedLeftCountsAsMissing)
{
    const QByteArray journal = JournalOfAKilledMaking();
    ASSERT_FALSE(journal.isEmpty());
    const QString madeFile = QStringLiteral(".msglog.mdb.kh2v9sd1.part");
    struct Row {
        const char *shows;
        std::function<void(const QString &folder)> leave;
        QStringList stays;   // besides the log
    };
    const Row rows[] = {
        {"an empty file", [](const QString &folder) { Write(folder + QStringLiteral("/msglog.mdb"), {}); }, {}},
        {"an empty file and its journal",
         [&](const QString &folder) {
             Write(folder + QStringLiteral("/msglog.mdb"), {});
             Write(folder + QStringLiteral("/msglog.mdb-journal"), journal);
         },
         {}},
        {"a journal alone", [&](const QString &folder) { Write(folder + QStringLiteral("/msglog.mdb-journal"), journal); }, {}},
        {"the file a killed making made, and its journal, unchanged for a while",
         [&](const QString &folder) {
             Write(folder + QLatin1Char('/') + madeFile, QByteArray(4096, 'x'));
             Write(folder + QLatin1Char('/') + madeFile + Journal, journal);
             Age(folder + QLatin1Char('/') + madeFile);
             Age(folder + QLatin1Char('/') + madeFile + Journal);
         },
         {}},
        {"a file another making has only just made stays",
         [&](const QString &folder) { Write(folder + QLatin1Char('/') + madeFile, QByteArray(4096, 'x')); }, {madeFile}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        DataFolder folder;
        const QString path = folder.file(QStringLiteral("msglog.mdb"));
        const QString where = QFileInfo(path).absolutePath();
        row.leave(where);
        std::vector<AskedBox> told;
        EXPECT_TRUE(NextStartUses(Files[0], path, told));
        EXPECT_EQ(told, (std::vector<AskedBox>{{QLatin1String(Files[0].told), MsgBoxStyle::OkOnly | MsgBoxStyle::Information, AppTitle()}}));
        // Another program's open would play an old journal back and lose the record.
        EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT Caller FROM Messages")), QStringList{QStringLiteral("Dana Ruiz")});
        QStringList expected = QStringList{QStringLiteral("msglog.mdb")} + row.stays;
        expected.sort();
        EXPECT_EQ(QDir(where).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
}

} // namespace
