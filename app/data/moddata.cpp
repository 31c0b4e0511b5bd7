/*
 * Creates the two database files, the message log and the caller file, and holds the SQL text of
 * the log views. Both creators go through one helper, which makes the file, appends the single
 * table a definition function describes, and closes it again, so nothing here stays open. Engine
 * errors are shown to the user and come back as false. Field sizes and index names set here are
 * relied on by the code that later opens, seeks and writes these tables.
 */
#include "data/moddata.h"

#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

// The & operator reads Null as empty text, so a message stored without a DateSent still gets a
// list line.
const QString LogListColumns = QStringLiteral(
    "[DateSent] & '     ' & [To] & '     ' & [Caller] & '     ' & [Phone] As ListFields");
// Must stay below LogListColumns: globals of one source file are initialized in the order they are
// defined.
const QString LogQuery = QStringLiteral("SELECT Messages.*, ") + LogListColumns
    + QStringLiteral(" FROM Messages ORDER BY Messages.DateSent DESC");
// Picks receipts still awaited; a record marked 1 or 2 in ReceiptAcknowledged drops out.
const QString ReceiptQuery = QStringLiteral("SELECT Messages.*, ") + LogListColumns
    + QStringLiteral(" FROM Messages WHERE ((Messages.ReceiptRequested)=1) AND ((Messages.ReceiptAcknowledged)=0) ORDER BY Messages.DateSent DESC");

namespace {

Field TextField(const TableDef &table, const QString &name, int size, bool allowZeroLength)
{
    Field field = table.CreateField(name, JetType::Text, size);
    field.AllowZeroLength = allowZeroLength;
    return field;
}

Index SingleFieldIndex(const TableDef &table, const QString &name, const QString &field, bool unique, bool primary)
{
    Index index = table.CreateIndex(name);
    index.Unique = unique;
    index.Primary = primary;
    // The index field only names a column, which the table must also define.
    index.Fields.Append(index.CreateField(field));
    return index;
}

// Makes the file with its one table, defined by the function; an engine error shows its text
// alone.
bool CreateDatabaseWithTable(const QString &path, TableDef (*define)(const Database &))
{
    try {
        Database db = DBEngine::Workspaces(0).CreateDatabase(path, QLatin1String(dbLangGeneral));
        db.TableDefs().Append(define(db));
        // The handle must go before returning, because OpenCallerDatabase opens the new file
        // exclusively straight afterwards.
        db.Close();
        return true;
    } catch (const JetError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly, AppTitle());
        return false;
    }
}

// LogMessage cuts its texts to 55, 35 and 255 characters to fit these sizes, so change both
// together. Action needs room for at most ten digits.
TableDef MessagesTable(const Database &db)
{
    TableDef table = db.CreateTableDef(QStringLiteral("Messages"));
    Field id = table.CreateField(QStringLiteral("ID"), JetType::Long);
    // The engine numbers the records; LogMessage never sets ID and reads it back after the update.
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
    table.Fields.Append(TextField(table, QStringLiteral("Sender"), 35, true));
    table.Fields.Append(table.CreateField(QStringLiteral("ReceiptRequested"), JetType::Byte));
    table.Fields.Append(table.CreateField(QStringLiteral("ReceiptAcknowledged"), JetType::Byte));
    // OpenLogDatabase selects this index by name, and the log's seeks pass an ID to it.
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), true, true));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("DateSent"), QStringLiteral("DateSent"), false, false));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("Recipient"), QStringLiteral("To"), false, false));
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("Caller"), QStringLiteral("Caller"), false, false));
    return table;
}

TableDef CallerTable(const Database &db)
{
    TableDef table = db.CreateTableDef(QStringLiteral("Caller"));
    // An empty name is refused by the table; SaveCaller returns before writing one.
    table.Fields.Append(TextField(table, QStringLiteral("Name"), 50, false));
    table.Fields.Append(TextField(table, QStringLiteral("Company"), 75, true));
    table.Fields.Append(TextField(table, QStringLiteral("Phone"), 30, true));
    // OpenCallerDatabase selects the index by this name. It is unique, so a name occurs once, but
    // it is not flagged as primary.
    table.Indexes.Append(SingleFieldIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("Name"), true, false));
    return table;
}

} // namespace

bool CreateLogDatabase(const QString &path)
{
    return CreateDatabaseWithTable(path, MessagesTable);
}

bool CheckDatabaseEngine()
{
    try {
        // Getting the default workspace and closing it is the whole test; no database file is
        // touched.
        Workspace workspace = DBEngine::Workspaces(0);
        workspace.Close();
        return true;
    } catch (const JetError &error) {
        MsgBox(QStringLiteral("Database Error - Database Engine Not Properly Installed\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        return false;
    }
}

bool CreateCallerDatabase()
{
    // The path comes from the settings, so it must be stored there first, as CheckCallerFile does
    // for a default file.
    return CreateDatabaseWithTable(Settings::shared().CallerMDB(), CallerTable);
}
