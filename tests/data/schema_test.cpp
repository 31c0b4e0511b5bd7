// The two database files as another program sees them, read with the sqlite3 command, and the
// boxes of making them.
#include <gtest/gtest.h>

#include <QFile>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

// An underscore in LIKE matches any character; the escape makes it a plain one, so only names that
// start with sqlite_ are left out as the engine's own.
const QString UserTables = QStringLiteral(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
// The table name replaces %1. pk is the column's place in the primary key counted from 1, and 0
// for a column outside it.
const QString Columns = QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1')");
// Each index in the order it was made: name, unique, its fields.
const QString Indexes = QStringLiteral(
    "SELECT m.name, l.\"unique\", (SELECT group_concat(i.name) FROM pragma_index_info(m.name) i) "
    "FROM sqlite_master m JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name "
    "WHERE m.type = 'index' ORDER BY m.rowid");

TEST(LogFileSchema, HasTheMessagesTableWithItsFieldsInOrderAndFourIndexesAndTheRecipientsBesideIt)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("msglog.mdb"));
    ScriptedBoxesScope scope;
    // Takes the path as an argument, whereas CreateCallerDatabase reads its path from the
    // settings.
    ASSERT_TRUE(CreateLogDatabase(path));
    EXPECT_TRUE(scope.boxes().asked.empty());

    EXPECT_EQ(Sqlite3(path, UserTables), (QStringList{QStringLiteral("Messages"), QStringLiteral("Recipients")}));
    EXPECT_EQ(Sqlite3(path, Columns.arg(QStringLiteral("Messages"))),
              (QStringList{"ID|INTEGER|1", "DateSent|DATETIME|0", "DateReceived|DATETIME|0", "To|VARCHAR(55)|0",
                           "Caller|VARCHAR(55)|0", "Company|VARCHAR(55)|0", "Phone|VARCHAR(35)|0",
                           "Note|VARCHAR(255)|0", "Action|VARCHAR(15)|0", "Sender|VARCHAR(35)|0",
                           "ReceiptRequested|TINYINT|0", "ReceiptAcknowledged|TINYINT|0"}));
    // PrimaryKey is the table's key (pk above) and unique; the others allow repeats.
    // The whole list of names a message went to, a row a name: the Messages table keeps only
    // the start of its To.
    EXPECT_EQ(Sqlite3(path, Columns.arg(QStringLiteral("Recipients"))),
              (QStringList{"LogID|INTEGER|0", "Name|VARCHAR(255)|0"}));
    // Recipient|0|To reads as an index named Recipient that allows repeats and covers the field
    // To. The query spans all tables, so the last entry is the index of Recipients.
    EXPECT_EQ(Sqlite3(path, Indexes),
              (QStringList{"PrimaryKey|1|ID", "DateSent|0|DateSent", "Recipient|0|To", "Caller|0|Caller", "LogID|0|LogID"}));
}

TEST(CallerFileSchema, HasTheCallerTableWithAUniqueIndexOnName)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("rgwell.mdb"));
    // CreateCallerDatabase has no path parameter, so the setting has to be made before the call.
    Settings::shared().SetCallerMDB(path);
    ScriptedBoxesScope scope;
    ASSERT_TRUE(CreateCallerDatabase());
    EXPECT_TRUE(scope.boxes().asked.empty());

    EXPECT_EQ(Sqlite3(path, UserTables), QStringList{QStringLiteral("Caller")});
    EXPECT_EQ(Sqlite3(path, Columns.arg(QStringLiteral("Caller"))),
              (QStringList{"Name|VARCHAR(50)|0", "Company|VARCHAR(75)|0", "Phone|VARCHAR(30)|0"}));
    // Unique, but not the table's primary key (no pk column above).
    EXPECT_EQ(Sqlite3(path, Indexes), QStringList{QStringLiteral("PrimaryKey|1|Name")});
}

TEST(NewFiles, AreClosedAfterMakingThem)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("rgwell.mdb"));
    Settings::shared().SetCallerMDB(path);
    ScriptedBoxesScope scope;
    ASSERT_TRUE(CreateCallerDatabase());
    // An exclusive open needs the file to itself and would fail if making it had left a connection
    // open.
    Database db = DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
    EXPECT_TRUE(db.isOpen());
}

// Tries both makers against two obstacles. Each must return false and show exactly one box that
// holds the engine's message with nothing put before it.
TEST(NewFiles, ShowTheEngineTextAloneWhenMakingFails)
{
    struct Case {
        const char *what;
        bool existing;          // a file is at the path already
        const char *fileName;
        // Empty when the expected text contains the path, which is known only after the case's
        // folder has been made.
        QString text;
    };
    const QList<Case> cases = {
        {"a file already there is kept", true, "msglog.mdb", QStringLiteral("Database already exists.")},
        {"a folder that is not there", false, "missing/msglog.mdb", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        const QString path = folder.file(QLatin1String(c.fileName));
        if (c.existing) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // A short content that is compared at the end, after both makers have tried the same
            // path.
            file.write("kept");
        }
        for (bool log : {true, false}) {
            // A new scope for each maker, so that the count of one box below covers that maker
            // alone.
            ScriptedBoxesScope scope;
            if (log) {
                EXPECT_FALSE(CreateLogDatabase(path));
            } else {
                Settings::shared().SetCallerMDB(path);
                EXPECT_FALSE(CreateCallerDatabase());
            }
            ASSERT_EQ(scope.boxes().asked.size(), 1u);
            const AskedBox &box = scope.boxes().asked[0];
            if (!c.text.isEmpty())
                EXPECT_EQ(box.text, c.text);
            else
                EXPECT_TRUE(box.text.startsWith(QStringLiteral("'") + path + QStringLiteral("' isn't a valid path."))) << box.text.toStdString();
            EXPECT_EQ(box.style, MsgBoxStyle::OkOnly);
            EXPECT_EQ(box.title, QStringLiteral("MAPI Ringwell"));
        }
        // A failed attempt must neither replace nor empty what was there, and must leave no file
        // behind where there was none.
        if (c.existing) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("kept"));
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

TEST(CheckDatabaseEngine, IsQuietWhenTheEngineWorks)
{
    ScriptedBoxesScope scope;
    EXPECT_TRUE(CheckDatabaseEngine());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST(CheckDatabaseEngine, TellsTheUserWhenTheEngineIsMissing)
{
    // This driver name matches no Qt SQL driver, which stands in for an engine that is not
    // installed.
    DBEngine::SetDriverName(QStringLiteral("QNOSUCHDRIVER"));
    ScriptedBoxesScope scope;
    const bool usable = CheckDatabaseEngine();
    // The driver name is shared by the whole process, so the result is kept in a variable and the
    // name put back before any check can end the test.
    DBEngine::SetDriverName(QStringLiteral("QSQLITE"));
    EXPECT_FALSE(usable);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    const AskedBox &box = scope.boxes().asked[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Database Error - Database Engine Not Properly Installed\r\n\r\nThe database engine could not be initialized")))
        << box.text.toStdString();
    // The exclamation style sets this box apart from those of a failed file creation, which are
    // plain OK boxes.
    EXPECT_EQ(box.style, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
    EXPECT_EQ(box.title, QStringLiteral("MAPI Ringwell"));
}

} // namespace
