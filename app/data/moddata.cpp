/*
 * Lays out the tables of the log and caller files, creates those files and settles where they lie.
 * Each table has one function that returns its definition, and CreateDatabaseWithTables appends
 * the ones it is handed to a new file. Paths come from the settings, with the default data folder
 * as the fallback. Engine and folder failures in creating are told in a box and returned as false
 * or an empty path, but AddRecipientsTable lets a JetError through.
 */
#include "data/moddata.h"

#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "settings/settings.h"

// Must stay above the two queries built from it, since a file's globals are initialized in the
// order they are defined.
const QString LogListColumns = QStringLiteral(
    "[DateSent] & '     ' & [To] & '     ' & [Caller] & '     ' & [Phone] As ListFields");
const QString LogQuery = QStringLiteral("SELECT Messages.*, ") + LogListColumns
    + QStringLiteral(" FROM Messages ORDER BY Messages.DateSent DESC");
// Both tests need a stored number: a row with Null in either column is not listed.
const QString ReceiptQuery = QStringLiteral("SELECT Messages.*, ") + LogListColumns
    + QStringLiteral(" FROM Messages WHERE ((Messages.ReceiptRequested)=1) AND ((Messages.ReceiptAcknowledged)=0) ORDER BY Messages.DateSent DESC");

namespace {

Field TextField(const TableDef &table, const QString &name, int size, bool allowZeroLength)
{
    Field field = table.CreateField(name, JetType::Text, size);
    field.AllowZeroLength = allowZeroLength;
    return field;
}

// CreateIndex only names the index; the column it covers is the field appended to it. Other code
// selects indexes by these names, so renaming one breaks its seeks.
Index SingleFieldIndex(const TableDef &table, const QString &name, const QString &field, bool unique, bool primary)
{
    Index index = table.CreateIndex(name);
    index.Unique = unique;
    index.Primary = primary;
    index.Fields.Append(index.CreateField(field));
    return index;
}

using TableDefinition = TableDef (*)(const Database &);

// Makes the file with its tables, each defined by its function; an engine error shows its text
// alone.
bool CreateDatabaseWithTables(const QString &path, std::initializer_list<TableDefinition> tables)
{
    try {
        Database db = DBEngine::Workspaces(0).CreateDatabase(path, QLatin1String(dbLangGeneral));
        for (TableDefinition define : tables)
            db.TableDefs().Append(define(db));
        // Closed before success is reported, because OpenCallerDatabase goes on to open a newly
        // made file exclusively.
        db.Close();
        return true;
    } catch (const JetError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly, AppTitle());
        return false;
    }
}

TableDef MessagesTable(const Database &db)
{
    TableDef table = db.CreateTableDef(QStringLiteral("Messages"));
    Field id = table.CreateField(QStringLiteral("ID"), JetType::Long);
    // The engine numbers the records. Recipients and FollowUps rows refer to a message by this ID,
    // and follow-up tracking takes higher IDs as later messages.
    id.Attributes = dbAutoIncrField;
    table.Fields.Append(id);
    table.Fields.Append(table.CreateField(QStringLiteral("DateSent"), JetType::DateTime));
    table.Fields.Append(table.CreateField(QStringLiteral("DateReceived"), JetType::DateTime));
    table.Fields.Append(TextField(table, QStringLiteral("To"), 55, true));
    table.Fields.Append(TextField(table, QStringLiteral("Caller"), 55, true));
    table.Fields.Append(TextField(table, QStringLiteral("Company"), 55, true));
    table.Fields.Append(TextField(table, QStringLiteral("Phone"), 35, true));
    table.Fields.Append(TextField(table, QStringLiteral("Note"), 255, true));
    table.Fields.Append(TextField(table, QStringLiteral("Action"), 15, true));
    // An empty or Null Sender marks a message this user sent; the open calls query and
    // RowCallStatus rely on that.
    table.Fields.Append(TextField(table, QStringLiteral("Sender"), 35, true));
    table.Fields.Append(table.CreateField(QStringLiteral("ReceiptRequested"), JetType::Byte));
    table.Fields.Append(table.CreateField(QStringLiteral("ReceiptAcknowledged"), JetType::Byte));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), true, true));
    // Not unique, as two messages may carry the same time.
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("DateSent"), QStringLiteral("DateSent"), false, false));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("Recipient"), QStringLiteral("To"), false, false));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("Caller"), QStringLiteral("Caller"), false, false));
    return table;
}

// Every name a logged message went to, one row a name in the order of its To, keyed by the
// message's ID: the Messages table keeps only the first 55 characters of the To, and a receipt
// may come from any of the names.
TableDef RecipientsTable(const Database &db)
{
    TableDef table = db.CreateTableDef(QStringLiteral("Recipients"));
    table.Fields.Append(table.CreateField(QStringLiteral("LogID"), JetType::Long));
    table.Fields.Append(TextField(table, QStringLiteral("Name"), 255, false));
    // Not unique: a message to three names has three rows with the same LogID.
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("LogID"), QStringLiteral("LogID"), false, false));
    return table;
}

TableDef CallerTable(const Database &db)
{
    TableDef table = db.CreateTableDef(QStringLiteral("Caller"));
    table.Fields.Append(TextField(table, QStringLiteral("Name"), 50, false));
    table.Fields.Append(TextField(table, QStringLiteral("Company"), 75, true));
    table.Fields.Append(TextField(table, QStringLiteral("Phone"), 30, true));
    // Unique but not flagged primary, despite its name. OpenCallerDatabase selects it by that
    // name, and both the type-ahead and SaveCaller seek callers through it.
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("Name"), true, false));
    return table;
}

// The file a setting names, or the default one, which the setting then names.
QString NamedOrDefault(QString (Settings::*get)() const, void (Settings::*set)(const QString &), const QString &name)
{
    Settings &settings = Settings::shared();
    QString named = (settings.*get)();
    if (!named.isEmpty())
        return named;
    QString path = DefaultDataFile(name);
    // An empty path is not stored, so the setting still counts as unset and the next call tries
    // the folder again.
    if (!path.isEmpty())
        (settings.*set)(path);
    return path;
}

} // namespace

bool CreateLogDatabase(const QString &path)
{
    // FollowUps is not among these tables; it is added to the log on its first use.
    return CreateDatabaseWithTables(path, {MessagesTable, RecipientsTable});
}

QString DefaultDataFolder()
{
    QString directory = Settings::shared().ExePath();
    QString error;
    if (!EnsureDirectory(directory, &error)) {
        MsgBox(QStringLiteral("The data folder %1 cannot be made.").arg(directory) + QStringLiteral("\r\n\r\n") + error,
               MsgBoxStyle::Exclamation, AppTitle());
        return {};
    }
    return directory;
}

QString DefaultDataFile(const QString &name)
{
    const QString directory = DefaultDataFolder();
    // The name is joined without a separator, so ExePath has to end in one. An empty folder must
    // not be joined, or the bare name would point into the current directory.
    return directory.isEmpty() ? QString() : directory + name;
}

QString LogFile()
{
    // CheckLogFile uses the same default name; the two must agree, or the file would depend on
    // which ran first.
    return NamedOrDefault(&Settings::MessageLog, &Settings::SetMessageLog, QStringLiteral("msglog.mdb"));
}

QString CallerFile()
{
    return NamedOrDefault(&Settings::CallerMDB, &Settings::SetCallerMDB, QStringLiteral("rgwell.mdb"));
}

void AddRecipientsTable(Database &logDb)
{
    // Uses the definition new logs are made from, so an older log ends up with the same table.
    logDb.TableDefs().Append(RecipientsTable(logDb));
}

bool CheckDatabaseEngine()
{
    try {
        // Opening and closing the default workspace exercises the engine without needing any data
        // file.
        Workspace workspace = DBEngine::Workspaces(0);
        workspace.Close();
        return true;
    } catch (const JetError &error) {
        MsgBox(QStringLiteral("Database Error - Database Engine Not Properly Installed\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        return false;
    }
}

QString FieldText(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    // Sizes count UTF-16 units, and a character outside the basic plane takes two. With size 4,
    // three letters and an emoji make 5 units; the unit at index 3 is the emoji's first half, so
    // the cut moves to 3 and keeps just the letters.
    if (text[size - 1].isHighSurrogate())
        --size;
    return text.left(size);
}

bool CreateCallerDatabase()
{
    // CallerMDB must already name the file when this is called.
    return CreateDatabaseWithTables(Settings::shared().CallerMDB(), {CallerTable});
}
