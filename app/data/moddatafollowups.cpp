#include "data/moddatafollowups.h"

#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "platform/systemformats.h"

namespace {

const QString FollowUpsName = QStringLiteral("FollowUps");
// The row that says from which record on the log keeps follow-ups: the records before it were
// sent by a copy that did not ask for them, and count among no open calls.
const QString StartAction = QStringLiteral("Start");

// One row a follow-up of a record this user sent, keyed by the record's ID; the action as
// FollowUpActionKey gives it, its time in this machine's zone as the log's dates are.
TableDef FollowUpsTable(const Database &db)
{
    TableDef table = db.CreateTableDef(FollowUpsName);
    table.Fields.Append(table.CreateField(QStringLiteral("LogID"), JetType::Long));
    Field action = table.CreateField(QStringLiteral("Action"), JetType::Text, 20);
    table.Fields.Append(action);
    Field who = table.CreateField(QStringLiteral("Who"), JetType::Text, 255);
    who.AllowZeroLength = true;
    table.Fields.Append(who);
    table.Fields.Append(table.CreateField(QStringLiteral("At"), JetType::DateTime));
    Field forwardedTo = table.CreateField(QStringLiteral("ForwardedTo"), JetType::Text, 255);
    forwardedTo.AllowZeroLength = true;
    table.Fields.Append(forwardedTo);
    // Index names are the file's, not the table's: Recipients has a LogID index already.
    for (const QString &key : {QStringLiteral("LogID"), QStringLiteral("Action")}) {
        Index index = table.CreateIndex(FollowUpsName + key);
        index.Fields.Append(index.CreateField(key));
        table.Indexes.Append(index);
    }
    return table;
}

// The highest ID of the Messages table; 0 when it is empty.
qint32 LastMessageID(Database &db)
{
    Recordset messages = db.OpenRecordset(QStringLiteral("Messages"));
    messages.SetIndex(QStringLiteral("PrimaryKey"));
    messages.Seek(QStringLiteral("<="), std::numeric_limits<qint32>::max());
    const qint32 last = messages.NoMatch() ? 0 : messages.Value(QStringLiteral("ID")).toInt();
    messages.Close();
    return last;
}

// Makes the table and its start row.
void AddFollowUpsTable(Database &db)
{
    const qint32 last = LastMessageID(db);
    db.TableDefs().Append(FollowUpsTable(db));
    Recordset table = db.OpenRecordset(FollowUpsName);
    table.AddNew();
    table.SetValue(QStringLiteral("LogID"), last);
    table.SetValue(QStringLiteral("Action"), StartAction);
    table.SetValue(QStringLiteral("At"), QDateTime::currentDateTime());
    table.Update();
    table.Close();
}

Recordset OpenFollowUpsTable(Database &db)
{
    Recordset table = db.OpenRecordset(FollowUpsName);
    table.SetIndex(FollowUpsName + QStringLiteral("LogID"));
    return table;
}

// The table, made on its first use; a copy that does not know it reads the file as before.
Recordset FollowUpsOf(Database &db)
{
    try {
        return OpenFollowUpsTable(db);
    } catch (const JetError &error) {
        if (error.number() != JetErrorNumber::TableNotFound)
            throw;
    }
    try {
        AddFollowUpsTable(db);
    } catch (const JetError &) {
        // Another copy may have made it in the meantime.
        try {
            return OpenFollowUpsTable(db);
        } catch (const JetError &) {
        }
        throw;
    }
    return OpenFollowUpsTable(db);
}

// The first record the table keeps follow-ups for; no value without the table.
std::optional<qint32> FirstTracked(Database &db)
{
    Recordset table;
    try {
        table = db.OpenRecordset(FollowUpsName);
    } catch (const JetError &error) {
        if (error.number() == JetErrorNumber::TableNotFound)
            return std::nullopt;
        throw;
    }
    table.SetIndex(FollowUpsName + QStringLiteral("Action"));
    table.Seek(QStringLiteral("="), StartAction);
    const std::optional<qint32> first = table.NoMatch() ? std::nullopt : std::optional<qint32>(table.Value(QStringLiteral("LogID")).toInt() + 1);
    table.Close();
    return first;
}

// Folds the record's follow-ups into its status: a returned call closes it, else the latest
// attempt or forward says where it stands.
void ApplyFollowUps(Database &db, qint32 id, CallStatus &status)
{
    Recordset table = OpenFollowUpsTable(db);
    table.Seek(QStringLiteral("="), id);
    QDateTime calledBack, latest;
    if (!table.NoMatch()) {
        do {
            const auto action = FollowUpActionFromKey(table.Value(QStringLiteral("Action")).toString());
            const QDateTime at = table.Value(QStringLiteral("At")).toDateTime();
            if (action == FollowUpAction::ReturnedCall) {
                if (!calledBack.isValid() || at > calledBack)
                    calledBack = at;
            } else if (action && (!latest.isValid() || at >= latest)) {
                latest = at;
                status.at = at;
                status.state = *action == FollowUpAction::Forwarded ? CallState::Forwarded
                    : *action == FollowUpAction::LeftMessage        ? CallState::LeftMessage
                                                                    : CallState::TryAgain;
                status.forwardedTo = table.Value(QStringLiteral("ForwardedTo")).toString();
            }
            table.MoveNext();
        } while (!table.Eof() && table.Value(QStringLiteral("LogID")).toInt() == id);
    }
    table.Close();
    DBEngine::Idle(dbFreeLocks);
    if (calledBack.isValid()) {
        status.state = CallState::CalledBack;
        status.at = calledBack;
        status.forwardedTo.clear();
    }
}

QString DateTimeText(const QDateTime &at)
{
    return ShortDateText(at.date()) + QLatin1Char(' ') + ShortTimeText(at.time());
}

QString OpenFor(qint64 seconds)
{
    const qint64 minutes = std::max<qint64>(0, seconds / 60);
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    if (minutes < 48 * 60)
        return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("%1 days").arg(minutes / (24 * 60));
}

}  // namespace

void EnsureFollowUpsTable(Database &logDb)
{
    FollowUpsOf(logDb).Close();
}

bool TakeFollowUp(const FollowUp &followUp, const ReceiptSenderCheck &senderWasRecipient)
{
    // A receipt naming no record, or one no record can have, has nothing to mark and may go.
    const auto id = LogRecordNumber(followUp.logId);
    Database *db = OpenLogFile();
    if (!db)
        return false;
    if (!id || *id < 1)
        return true;
    // Only a recipient of a message this user sent can say what became of it.
    if (!SentToSenderOf(*id, senderWasRecipient))
        return true;
    Recordset table = FollowUpsOf(*db);
    table.AddNew();
    table.SetValue(QStringLiteral("LogID"), *id);
    table.SetValue(QStringLiteral("Action"), FollowUpActionKey(followUp.action));
    table.SetValue(QStringLiteral("Who"), FieldText(followUp.who, 255));
    table.SetValue(QStringLiteral("At"), followUp.when.toLocalTime());
    table.SetValue(QStringLiteral("ForwardedTo"), FieldText(followUp.forwardedTo, 255));
    table.Update();
    table.Close();
    DBEngine::Idle(dbFreeLocks);
    return true;
}

std::optional<CallStatus> RowCallStatus(DataControl &dataLog, int row, const QDateTime &now, int overdueMinutes)
{
    const Bookmark bookmark = dataLog.BookmarkAt(row);
    if (!bookmark.isValid())
        return std::nullopt;
    Recordset &record = dataLog.GetRecordset();
    record.SetBookmark(bookmark);
    CallStatus status;
    if (!record.Value(QStringLiteral("Sender")).toString().isEmpty()) {
        status.state = CallState::Received;
        return status;
    }
    const qint32 id = record.Value(QStringLiteral("ID")).toInt();
    status.sent = record.Value(QStringLiteral("DateSent")).toDateTime();
    if (record.Value(QStringLiteral("ReceiptAcknowledged")).toInt() == 1)
        status.state = CallState::Acknowledged;
    Database &db = dataLog.GetDatabase();
    const std::optional<qint32> first = FirstTracked(db);
    if (!first)
        return status;
    status.tracked = id >= *first;
    ApplyFollowUps(db, id, status);
    status.overdue = status.tracked && overdueMinutes > 0 && status.state != CallState::CalledBack
        && status.sent.isValid() && status.sent.secsTo(now) >= qint64(overdueMinutes) * 60;
    return status;
}

QString CallStatusText(const CallStatus &status, const QDateTime &now, bool openCalls)
{
    QString text;
    switch (status.state) {
    case CallState::Received:
        return {};
    case CallState::Open:
        if (!openCalls)
            return {};
        text = QStringLiteral("Open");
        break;
    case CallState::Acknowledged:
        text = QStringLiteral("Received");
        break;
    case CallState::LeftMessage:
        text = QStringLiteral("Left message ") + DateTimeText(status.at);
        break;
    case CallState::TryAgain:
        text = QStringLiteral("Try again ") + DateTimeText(status.at);
        break;
    case CallState::Forwarded:
        text = QStringLiteral("Forwarded to ") + status.forwardedTo;
        break;
    case CallState::CalledBack:
        return QStringLiteral("Called back ") + DateTimeText(status.at);
    }
    if (!openCalls)
        return text;
    if (status.sent.isValid())
        text += QStringLiteral(", open ") + OpenFor(status.sent.secsTo(now));
    return status.overdue ? QStringLiteral("Overdue: ") + text : text;
}

QString OpenCallsQuery()
{
    return QStringLiteral("SELECT Messages.*, ") + LogListColumns
        + QStringLiteral(" FROM Messages WHERE ((Messages.Sender) Is Null Or (Messages.Sender)='')"
                         " AND (Messages.ID) > (SELECT Max(FollowUps.LogID) FROM FollowUps WHERE FollowUps.Action='Start')"
                         " AND (Messages.ID) Not In (SELECT FollowUps.LogID FROM FollowUps WHERE FollowUps.Action='ReturnedCall')"
                         " ORDER BY Messages.DateSent, Messages.ID");
}

void ShowOpenCalls(DataControl &dataLog)
{
    // The table is made before the view asks for it; with logging off it is there once a copy
    // that logs has made it, and until then no call is open.
    if (Database *db = OpenLogFile()) {
        try {
            EnsureFollowUpsTable(*db);
        } catch (const JetError &) {
            // The view's query tells of a file that cannot be read.
        }
    }
    ShowLogQuery(dataLog, OpenCallsQuery());
}
