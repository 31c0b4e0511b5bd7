#include "data/moddatalog.h"

#include <QCoreApplication>

#include <cmath>

#include "data/datevalue.h"
#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "data/moddatafollowups.h"
#include "platform/messagebox.h"
#include "platform/systemformats.h"
#include "settings/settings.h"
#include "text/modtext.h"

namespace {

// The log's module state: the database and its table, and whether the views point at the file.
struct LogState {
    Database LogDb;
    Recordset LogTable;
    // Every name each message went to, indexed by LogID.
    Recordset LogRecipients;
    // Kept apart from LogTableOpen: when only opening the table fails, the database stays open and
    // the next attempt reuses it.
    bool LogDbOpen = false;
    bool LogTableOpen = false;
    // Speaks of the data control alone and says nothing about LogDb or LogTable.
    bool LogViewOpen = false;
    // A LogBatch lives; begun once the log is open and first written.
    bool batchWanted = false;
    // True from BeginTrans until the commit or rollback, so that a batch begins one transaction
    // however many receipts it marks.
    bool batchBegun = false;
};

// Never destroyed: the handles go with the program, as the database driver does at exit.
LogState &Log()
{
    static LogState *state = new LogState;
    return *state;
}

const QString DataAccessError = QStringLiteral("Data Access Error");
// The characters of a To that the Messages table keeps.
constexpr int ToSize = 55;
const QString IgnoreTitle = QStringLiteral("IgnoreMessage Error");

// A settings value that cannot be read counts as off.
bool LoggingOn()
{
    try {
        return Settings::shared().MessageLogEnabled();
    } catch (const SettingsError &) {
        return false;
    }
}

// Asks whether to create the missing log file, and creates it; false when it is not there.
bool CreateMissingLog(const QString &path, const QString &question)
{
    if (!DatabaseMissing(path))
        return true;
    if (MsgBox(question, MsgBoxStyle::YesNo | MsgBoxStyle::Question, DataAccessError) != MsgBoxAnswer::Yes)
        return false;
    return CreateLogDatabase(path);
}

// Writes one digit for each action set, in rising order: actions 0 and 3 give "03".
// ReadLoggedMessage turns the digits back into bits.
QString ActionDigits(const std::bitset<10> &actions)
{
    QString digits;
    for (int i = 0; i < 10; ++i)
        if (actions[i])
            digits += QChar(u'0' + i);
    return digits;
}

// The receipt status tag as the log stores it: 0, 1 or 2, anything else 0.
int StoredReceiptStatus(const QString &tag)
{
    const auto value = NumericValue(tag);
    // The comparison is exact, so 2 is kept while 1.5 and 7 both become 0.
    if (value && (*value == 1 || *value == 2))
        return int(*value);
    return 0;
}

// The record the slip's log ID names may be updated only when it is that same call: no date
// yet, or the same date-time and caller. Otherwise the ID came from another log or the slip
// was reused for a new call.
bool SameCall(const Recordset &table, const std::optional<QDateTime> &dateSent, const QString &caller)
{
    const QVariant stored = table.Value(QStringLiteral("DateSent"));
    if (stored.isNull())
        return true;
    // An unreadable date on the slip never matches a stored one, so such a slip becomes a new
    // record. The caller text must already be cut to the field size, or a longer name would differ
    // from its own stored form.
    return dateSent && stored.toDateTime() == *dateSent
        && table.Value(QStringLiteral("Caller")).toString() == caller;
}

// The names of a To, as the message went to them: blanks around each name dropped, no empty
// names, each as long as the log keeps a name.
QStringList RecipientNames(QString to)
{
    QStringList names;
    while (!to.isEmpty()) {
        const QString name = TrimBlanks(PopToken(to, QStringLiteral(";")));
        if (!name.isEmpty())
            names << FieldText(name, 255);
    }
    return names;
}

Recordset OpenRecipientsTable(Database &db)
{
    Recordset table = db.OpenRecordset(QStringLiteral("Recipients"));
    table.SetIndex(QStringLiteral("LogID"));
    return table;
}

// The table of every message's recipients; a file that an older copy made gets it now, and a
// copy of that kind reads the file as before.
Recordset RecipientsOf(Database &db)
{
    try {
        return OpenRecipientsTable(db);
    } catch (const JetError &error) {
        if (error.number() != JetErrorNumber::TableNotFound)
            throw;
    }
    try {
        AddRecipientsTable(db);
    } catch (const JetError &) {
        // Another copy may have added it in the meantime.
        try {
            return OpenRecipientsTable(db);
        } catch (const JetError &) {
        }
        throw;
    }
    return OpenRecipientsTable(db);
}

// Puts the record's recipients in place of those it had.
void WriteRecipients(Recordset &table, qint32 id, const QStringList &names)
{
    for (table.Seek(QStringLiteral("="), id); !table.NoMatch(); table.Seek(QStringLiteral("="), id))
        table.Delete();
    for (const QString &name : names) {
        table.AddNew();
        table.SetValue(QStringLiteral("LogID"), id);
        table.SetValue(QStringLiteral("Name"), name);
        table.Update();
    }
}

// The names a logged message went to. The whole list when the log holds it and it is still the
// list of the record's To: a copy that does not keep the list may have made the record, or
// written another To into it since. Otherwise the names of the To, the last perhaps cut short.
QStringList LoggedRecipients(Recordset &table, qint32 id, const QString &recordTo)
{
    QStringList cut = RecipientNames(recordTo);
    QStringList whole;
    table.Seek(QStringLiteral("="), id);
    if (!table.NoMatch()) {
        do {
            whole << table.Value(QStringLiteral("Name")).toString();
            table.MoveNext();
        } while (!table.Eof() && table.Value(QStringLiteral("LogID")).toInt() == id);
        // The walk past the last name would hold the file for reading.
        DBEngine::Idle(dbFreeLocks);
    }
    // Only a To as long as the field, less the half of a character pair it may have left out,
    // can have lost names and the end of its last one.
    const bool mayBeCut = recordTo.size() >= ToSize - 1;
    if (whole.isEmpty() || cut.size() > whole.size() || (!mayBeCut && cut.size() != whole.size()))
        return cut;
    for (qsizetype i = 0; i < cut.size(); ++i) {
        const bool last = mayBeCut && i == cut.size() - 1;
        if (last ? !whole[i].startsWith(cut[i]) : whole[i] != cut[i])
            return cut;
    }
    return whole;
}

} // namespace

void SwitchLoggingOff()
{
    try {
        // If the store refuses the write, the switch stays as it was and the caller carries on.
        Settings::shared().SetMessageLogEnabled(false);
    } catch (const SettingsError &) {
    }
}

bool LogTableOpen()
{
    return Log().LogTableOpen;
}

bool LogViewOpen()
{
    return Log().LogViewOpen;
}

bool OpenLogDatabase()
{
    LogState &log = Log();
    try {
        const QString path = LogFile();
        if (!log.LogDbOpen) {
            // No file named, and no data folder for the default one: the user has been told.
            if (path.isEmpty() || !CreateMissingLog(path, QStringLiteral("The Message Log Database Could Not Be Found.  Should A New Database Be Created?"))) {
                log.LogDbOpen = false;
                log.LogTableOpen = false;
                return false;
            }
            log.LogDb = DBEngine::Workspaces(0).OpenDatabase(path);
            log.LogDbOpen = true;
        }
        log.LogTable.Close();
        log.LogRecipients.Close();
        log.LogTable = log.LogDb.OpenRecordset(QStringLiteral("Messages"));
        log.LogTable.SetIndex(QStringLiteral("PrimaryKey"));
        log.LogRecipients = RecipientsOf(log.LogDb);
        EnsureFollowUpsTable(log.LogDb);
        log.LogTableOpen = true;
        return true;
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Err Opening Messages Database.\r\n") + error.description(), MsgBoxStyle::OkOnly, AppTitle());
        log.LogTableOpen = false;
        SwitchLoggingOff();
        return false;
    }
}

void CloseLogDatabase()
{
    LogState &log = Log();
    try {
        log.LogTable.Close();
        log.LogRecipients.Close();
    } catch (const JetError &) {
    }
    try {
        log.LogDb.Close();
    } catch (const JetError &) {
    }
    log.LogTable = Recordset();
    log.LogRecipients = Recordset();
    log.LogDb = Database();
    log.LogTableOpen = false;
    log.LogDbOpen = false;
}

std::optional<qint32> LogRecordNumber(const QString &text)
{
    const auto value = NumericValue(text);
    if (!value)
        return std::nullopt;
    // For example, 2.5 gives 2 and 3.5 gives 4.
    const double whole = std::nearbyint(*value);   // rounds half to even, as the engine does
    // Checked after rounding and before the cast: 2147483647.5 rounds up to 2147483648, which a
    // qint32 cannot hold, and converting it would be undefined.
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return std::nullopt;
    return qint32(whole);
}

qint32 LogMessage(const LogSlip &slip, QString &errorText)
{
    if (!LoggingOn())
        return 0;

    const std::optional<QDateTime> dateSent = DateValue(slip.date + QLatin1Char(' ') + slip.time);
    if (!dateSent)
        errorText = QStringLiteral("Invalid DateSent - This field was not set");
    const int receiptStatus = StoredReceiptStatus(slip.receiptStatus.trimmed());
    const QString caller = FieldText(slip.caller, 55);

    LogState &log = Log();
    if (!log.LogTableOpen && !OpenLogDatabase())
        return 0;
    Recordset &table = log.LogTable;

    // The record and its recipients reach the file together.
    const bool ownTransaction = !log.batchBegun;
    if (ownTransaction)
        log.LogDb.BeginTrans();
    try {
        bool update = false;
        if (const auto id = LogRecordNumber(slip.logId)) {
            table.Seek(QStringLiteral("="), *id);
            update = !table.NoMatch() && SameCall(table, dateSent, caller);
        }
        if (update)
            table.Edit();
        else
            table.AddNew();
        table.SetValue(QStringLiteral("DateSent"), dateSent ? QVariant(*dateSent) : QVariant());
        table.SetValue(QStringLiteral("To"), FieldText(slip.to, ToSize));
        table.SetValue(QStringLiteral("Caller"), caller);
        table.SetValue(QStringLiteral("Company"), FieldText(slip.company, 55));
        table.SetValue(QStringLiteral("Phone"), FieldText(slip.phone, 35));
        table.SetValue(QStringLiteral("Note"), FieldText(slip.note, 255));
        table.SetValue(QStringLiteral("Action"), ActionDigits(slip.actions));
        table.SetValue(QStringLiteral("Sender"), FieldText(slip.takenBy, 35));
        table.SetValue(QStringLiteral("ReceiptRequested"), slip.receiptRequested ? 1 : 0);
        table.SetValue(QStringLiteral("ReceiptAcknowledged"), receiptStatus);
        table.Update();
        table.SetBookmark(table.LastModified());
        const qint32 id = table.Value(QStringLiteral("ID")).toInt();
        WriteRecipients(log.LogRecipients, id, RecipientNames(slip.to));
        if (ownTransaction)
            log.LogDb.CommitTrans();
        return id;
    } catch (const JetError &) {
        if (ownTransaction) {
            try {
                log.LogDb.Rollback();
            } catch (const JetError &) {
            }
        }
        throw;
    }
}

bool OpenLogView(DataControl &dataLog)
{
    LogState &log = Log();
    QString path;
    try {
        path = LogFile();
    } catch (const SettingsError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        log.LogViewOpen = false;
        return false;
    }
    if (path.isEmpty()) {
        log.LogViewOpen = false;
        return false;
    }
    if (DatabaseMissing(path)) {
        if (MsgBox(QStringLiteral("The Log Database Could Not Be Found.  Should A New Database Be Created?"),
                   MsgBoxStyle::YesNo | MsgBoxStyle::Question, DataAccessError) != MsgBoxAnswer::Yes) {
            log.LogViewOpen = false;
            return false;
        }
        if (!CreateLogDatabase(path)) {
            SwitchLoggingOff();
            log.LogViewOpen = false;
            return false;
        }
    }
    dataLog.SetDatabaseName(path);
    log.LogViewOpen = true;
    return true;
}

void CloseLogView(DataControl &dataLog)
{
    dataLog.SetDatabaseName(QString());
    try {
        dataLog.Refresh();
    } catch (const JetError &) {
        // Closing a file that is no longer there leaves nothing to close.
    }
    // Cleared even when the refresh failed, so the next view request sets the path afresh.
    Log().LogViewOpen = false;
}

void RebindLogView(DataControl &dataLog)
{
    if (!Log().LogViewOpen)
        return;
    try {
        // A file made anew under the old name is another file: the view lets go of the one it
        // holds before it opens the name again.
        dataLog.SetDatabaseName(QString());
        dataLog.Refresh();
        dataLog.SetDatabaseName(Settings::shared().MessageLog());
        dataLog.Refresh();
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Opening Message Log Database\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        Log().LogViewOpen = false;
    }
}

void ShowLogQuery(DataControl &dataLog, const QString &query)
{
    LogState &log = Log();
    // OpenLogView only checks the path and hands it to the control; the refresh below runs the
    // query.
    if (!log.LogViewOpen && !OpenLogView(dataLog))
        return;
    dataLog.SetRecordSource(query);
    try {
        dataLog.Refresh();
    } catch (const JetError &error) {
        MsgBox(QStringLiteral("Error Opening Message Log Database\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        // Marks the view closed so that the next request goes through OpenLogView again, with its
        // check for a missing file.
        log.LogViewOpen = false;
    }
    // Handles waiting events before returning, after a failure too, so other handlers may run
    // inside this call.
    QCoreApplication::processEvents();
}

void ShowMessageLog(DataControl &dataLog)
{
    ShowLogQuery(dataLog, LogQuery);
}

void ShowReceiptRequested(DataControl &dataLog)
{
    ShowLogQuery(dataLog, ReceiptQuery);
}

std::optional<LoggedMessage> ReadLoggedMessage(DataControl &dataLog, int row)
{
    const Bookmark bookmark = dataLog.BookmarkAt(row);
    if (!bookmark.isValid())
        return std::nullopt;
    Recordset &record = dataLog.GetRecordset();
    record.SetBookmark(bookmark);
    auto text = [&record](const char *field) { return record.Value(QLatin1String(field)).toString(); };

    LoggedMessage logged;
    LogSlip &slip = logged.slip;
    slip.logId = text("ID");
    // The date box takes the general date up to its first blank, the time box the rest: the
    // whole time, so that an afternoon keeps its PM. A time on the minute reads in the short
    // form, as the slip wrote it, which says the same in a narrow box.
    const QDateTime sent = record.Value(QStringLiteral("DateSent")).toDateTime();
    const QString general = GeneralDateText(sent);
    const qsizetype blank = general.indexOf(QLatin1Char(' '));
    slip.date = blank < 0 ? general : general.left(blank);
    slip.time = blank < 0 ? QString() : general.mid(blank + 1);
    if (!slip.time.isEmpty() && sent.time().second() == 0)
        slip.time = ShortTimeText(sent.time());
    slip.to = text("To");
    slip.caller = text("Caller");
    slip.company = text("Company");
    slip.phone = text("Phone");
    slip.note = text("Note");
    slip.takenBy = text("Sender");
    for (const QChar c : text("Action"))
        if (c >= u'0' && c <= u'9')
            slip.actions.set(c.unicode() - u'0');
    slip.receiptRequested = record.Value(QStringLiteral("ReceiptRequested")).toInt() == 1;
    logged.receiptAcknowledged = record.Value(QStringLiteral("ReceiptAcknowledged")).toInt();
    const ReceiptStatusText status = ReceiptStatus(logged.receiptAcknowledged);
    slip.receiptStatus = status.tag;
    return logged;
}

// Gives the text to show and the tag that StoredReceiptStatus reads back; numbers other than 1 and
// 2 count as not received.
ReceiptStatusText ReceiptStatus(int receiptAcknowledged)
{
    switch (receiptAcknowledged) {
    case 1:
        return {QStringLiteral("(Received)"), QStringLiteral("1")};
    case 2:
        return {QStringLiteral("(Ignore)"), QStringLiteral("2")};
    default:
        return {QStringLiteral("(Not Received)"), QStringLiteral("0")};
    }
}

bool IgnoreReceipt(const QString &logIdTag)
{
    // This path does not ask whether logging is on; it needs only a valid ID and a log that opens.
    const auto id = LogRecordNumber(logIdTag);
    if (!id) {
        MsgBox(QStringLiteral("Invalid Message ID.  Cannot update record"), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, IgnoreTitle);
        return false;
    }
    LogState &log = Log();
    if (!log.LogTableOpen && !OpenLogDatabase())
        return false;
    Recordset &table = log.LogTable;
    try {
        table.Seek(QStringLiteral("="), *id);
        if (table.NoMatch()) {
            MsgBox(QStringLiteral("Database Error Finding Message.  Cannot update record"), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, IgnoreTitle);
            return false;
        }
        table.Edit();
        // 2 stands for an ignored receipt and takes the message out of ReceiptQuery, which selects
        // 0.
        table.SetValue(QStringLiteral("ReceiptAcknowledged"), 2);
        table.Update();
        return true;
    } catch (const JetError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, IgnoreTitle);
        return false;
    }
}

bool MarkReceiptAcknowledged(const QString &recordNumber, const ReceiptSenderCheck &senderWasRecipient)
{
    if (!LoggingOn())
        return false;
    // A receipt naming no record, or one no record can have, has nothing to mark and may go.
    const auto id = LogRecordNumber(recordNumber);
    if (!id || *id < 1)
        return true;
    LogState &log = Log();
    if (!log.LogTableOpen && !OpenLogDatabase())
        return false;
    Recordset &table = log.LogTable;
    table.Seek(QStringLiteral("="), *id);
    if (table.NoMatch())
        return true;
    if (log.batchWanted && !log.batchBegun) {
        log.LogDb.BeginTrans();
        log.batchBegun = true;
    }
    // Only the recipient of a message this user sent with a receipt requested can acknowledge
    // it; anything else is no evidence and goes unapplied.
    const bool genuine = table.Value(QStringLiteral("ReceiptRequested")).toInt() == 1
        && table.Value(QStringLiteral("Sender")).toString().isEmpty()
        && senderWasRecipient(LoggedRecipients(log.LogRecipients, *id, table.Value(QStringLiteral("To")).toString()));
    if (!genuine)
        return true;
    table.Edit();
    table.SetValue(QStringLiteral("ReceiptAcknowledged"), 1);
    table.Update();
    DBEngine::Idle(dbFreeLocks);
    return true;
}

LogBatch::LogBatch()
{
    // Only records the wish, so a batch that finds no record never begins a transaction. The flags
    // are shared, so batches must not overlap: the end of one would roll back the other's marks.
    Log().batchWanted = true;
}

LogBatch::~LogBatch()
{
    LogState &log = Log();
    // After a commit the flag is already false and nothing is rolled back. An engine error is
    // swallowed because a destructor must not throw.
    if (log.batchBegun) {
        try {
            log.LogDb.Rollback();
        } catch (const JetError &) {
        }
    }
    log.batchWanted = false;
    log.batchBegun = false;
}

void LogBatch::Commit()
{
    LogState &log = Log();
    if (log.batchBegun) {
        // Cleared before the commit, so if CommitTrans throws, the destructor does not try a
        // rollback as well; the error goes to the caller.
        log.batchBegun = false;
        log.LogDb.CommitTrans();
    }
    // Receipts marked after this, while the batch object still lives, are written without a
    // transaction.
    log.batchWanted = false;
}

Database *OpenLogFile()
{
    if (!LoggingOn())
        return nullptr;
    LogState &log = Log();
    if (!log.LogTableOpen && !OpenLogDatabase())
        return nullptr;
    return &log.LogDb;
}

bool SentToSenderOf(qint32 id, const ReceiptSenderCheck &senderWasRecipient, bool forwards)
{
    LogState &log = Log();
    Recordset &table = log.LogTable;
    table.Seek(QStringLiteral("="), id);
    if (table.NoMatch())
        return false;
    return (forwards || table.Value(QStringLiteral("Sender")).toString().isEmpty())
        && senderWasRecipient(LoggedRecipients(log.LogRecipients, id, table.Value(QStringLiteral("To")).toString()));
}
