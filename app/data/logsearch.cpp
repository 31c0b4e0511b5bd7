#include "data/logsearch.h"

#include <QCoreApplication>

#include <iterator>

#include "data/jet/connection.h"
#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/jet/jettypes.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "platform/messagebox.h"

namespace {

// The index's parts in the file. The texts are read from Messages itself (an external-content
// table), so the file holds them once; every word is found by its beginning, and the beginnings
// of two and three letters, which many words share, have entries of their own, so that such a
// beginning beside a rarer word costs no more than the rarer word. The phone numbers are
// indexed as their digits alone, in threes, so that any run of digits finds the numbers
// holding it.
const char *const IndexParts[] = {"LogText", "LogPhone", "LogSearchAdd", "LogSearchRemove", "LogSearchChange"};

// A number needs this many digits to be found by the index of threes, and this many to tell
// one caller from another.
constexpr int SearchDigits = 3;
constexpr int HistoryDigits = 7;

// The longest phone number the log holds.
constexpr int PhoneSize = 35;

// The digits of a phone column, in the engine's SQL. The triggers can use only what every copy
// of the engine has, and no expression of it nests deep enough to take each punctuation mark
// out in turn: the number is read a character at a time instead, keeping the digits.
QString DigitsSql(const QString &column)
{
    QStringList characters;
    for (int i = 1; i <= PhoneSize; ++i) {
        const QString character = QStringLiteral("substr(%1, %2, 1)").arg(column).arg(i);
        characters << QStringLiteral("CASE WHEN %1 GLOB '[0-9]' THEN %1 ELSE '' END").arg(character);
    }
    return characters.join(QStringLiteral(" || "));
}

QStringList IndexStatements()
{
    const QString newDigits = DigitsSql(QStringLiteral("new.Phone"));
    const QString oldDigits = DigitsSql(QStringLiteral("old.Phone"));
    const QString add = QStringLiteral(
        "INSERT INTO LogText(rowid, Caller, Company, Note) VALUES (new.ID, new.Caller, new.Company, new.Note); "
        "INSERT INTO LogPhone(rowid, Digits) VALUES (new.ID, %1); ").arg(newDigits);
    const QString remove = QStringLiteral(
        "INSERT INTO LogText(LogText, rowid, Caller, Company, Note) VALUES ('delete', old.ID, old.Caller, old.Company, old.Note); "
        "INSERT INTO LogPhone(LogPhone, rowid, Digits) VALUES ('delete', old.ID, %1); ").arg(oldDigits);
    return {
        QStringLiteral("CREATE VIRTUAL TABLE LogText USING fts5(Caller, Company, Note, content='Messages', "
                       "content_rowid='ID', tokenize='unicode61 remove_diacritics 2', prefix='2 3')"),
        QStringLiteral("CREATE VIRTUAL TABLE LogPhone USING fts5(Digits, content='', tokenize='trigram')"),
        QStringLiteral("CREATE TRIGGER LogSearchAdd AFTER INSERT ON Messages BEGIN ") + add + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER LogSearchRemove AFTER DELETE ON Messages BEGIN ") + remove + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER LogSearchChange AFTER UPDATE OF ID, Caller, Company, Note, Phone ON Messages BEGIN ")
            + remove + add + QStringLiteral("END"),
        QStringLiteral("INSERT INTO LogText(LogText) VALUES ('rebuild')"),
        QStringLiteral("INSERT INTO LogPhone(rowid, Digits) SELECT ID, %1 FROM Messages").arg(DigitsSql(QStringLiteral("Phone"))),
    };
}

int IndexPartsPresent(const Connection &connection)
{
    Statement parts(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN (?, ?, ?, ?, ?)"));
    int i = 1;
    for (const char *name : IndexParts)
        parts.bind(i++, QString::fromLatin1(name));
    parts.step();
    const int count = int(parts.integerColumn(0));
    parts.reset();
    return count;
}

constexpr int IndexPartCount = int(std::size(IndexParts));

// The words as the index's query language reads them: each a quoted text, so that nothing in
// it is an operator, matching the words that begin with it.
QString WordsMatch(const QStringList &words)
{
    QStringList phrases;
    for (const QString &word : words)
        phrases << QLatin1Char('"') + word + QStringLiteral("\"*");
    return phrases.join(QLatin1Char(' '));
}

const QString FoundSelect = QStringLiteral("SELECT Messages.*, ") + LogListColumns + QStringLiteral(" FROM Messages");
const QString NewestFirst = QStringLiteral(" ORDER BY Messages.DateSent DESC");

// The conditions of the earlier calls from a caller or a number.
struct Conditions {
    QStringList sql;
    QVariantList values;
};

Conditions HistoryConditions(const CallerHistory &history)
{
    Conditions found;
    const QString digits = PhoneDigits(history.phone);
    QStringList sources;
    // The name as the log keeps it, blanks and all.
    if (!history.caller.trimmed().isEmpty()) {
        sources << QStringLiteral("SELECT ID FROM Messages WHERE Caller = ?");
        found.values << FieldText(history.caller, 55);
    }
    if (digits.size() >= HistoryDigits) {
        sources << QStringLiteral("SELECT rowid FROM LogPhone WHERE LogPhone MATCH ?");
        found.values << QLatin1Char('"') + digits + QLatin1Char('"');
    }
    if (sources.isEmpty())
        return {};
    found.sql << QStringLiteral("Messages.ID IN (%1)").arg(sources.join(QStringLiteral(" UNION ")));
    if (history.before.isValid()) {
        found.sql << QStringLiteral("Messages.DateSent < ?");
        found.values << StoredDateText(history.before);
    }
    if (history.exceptId > 0) {
        found.sql << QStringLiteral("Messages.ID <> ?");
        found.values << history.exceptId;
    }
    return found;
}

} // namespace

QStringList SearchWords(const QString &text)
{
    QStringList words;
    QString word;
    // By characters, not halves of a pair: a letter beyond the first 65,536 is a letter too.
    for (const char32_t c : text.toUcs4()) {
        // Marks belong to the letter before them, as typed with a dead key or decomposed.
        if (QChar::isLetterOrNumber(c) || (QChar::isMark(c) && !word.isEmpty())) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

QString PhoneDigits(const QString &phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString SearchProblem(const LogSearch &search)
{
    const bool phoneGiven = !search.phone.trimmed().isEmpty();
    if (phoneGiven && PhoneDigits(search.phone).size() < SearchDigits)
        return QStringLiteral("Type at least %1 digits of the phone number.").arg(SearchDigits);
    if (search.from.isValid() && search.to.isValid() && search.from > search.to)
        return QStringLiteral("The first date of the range comes after its last date.");
    const bool anything = phoneGiven || search.from.isValid() || search.to.isValid()
        || !SearchWords(search.caller).isEmpty() || !SearchWords(search.company).isEmpty()
        || !SearchWords(search.note).isEmpty();
    if (!anything)
        return QStringLiteral("Type a caller, a company, a phone number, words of the note or a date to find.");
    return {};
}

FoundQuery FoundMessagesQuery(const LogSearch &search)
{
    QStringList texts;
    const std::pair<const char *, const QString *> columns[] = {
        {"Caller", &search.caller}, {"Company", &search.company}, {"Note", &search.note}};
    for (const auto &[column, text] : columns) {
        const QStringList words = SearchWords(*text);
        if (!words.isEmpty())
            texts << QStringLiteral("%1 : (%2)").arg(QLatin1String(column), WordsMatch(words));
    }
    QStringList where;
    FoundQuery query;
    if (!texts.isEmpty()) {
        where << QStringLiteral("Messages.ID IN (SELECT rowid FROM LogText WHERE LogText MATCH ?)");
        query.values << texts.join(QStringLiteral(" AND "));
    }
    const QString digits = PhoneDigits(search.phone);
    if (!digits.isEmpty()) {
        where << QStringLiteral("Messages.ID IN (SELECT rowid FROM LogPhone WHERE LogPhone MATCH ?)");
        query.values << QLatin1Char('"') + digits + QLatin1Char('"');
    }
    if (search.from.isValid()) {
        where << QStringLiteral("Messages.DateSent >= ?");
        query.values << StoredDateText(QDateTime(search.from, QTime(0, 0), Qt::UTC));
    }
    if (search.to.isValid()) {
        where << QStringLiteral("Messages.DateSent < ?");
        query.values << StoredDateText(QDateTime(search.to.addDays(1), QTime(0, 0), Qt::UTC));
    }
    query.recordSource = FoundSelect;
    if (!where.isEmpty())
        query.recordSource += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    query.recordSource += NewestFirst;
    return query;
}

namespace {

void EnsureLogSearchIndex(Database &db)
{
    const Connection &connection = *db.connection();
    if (IndexPartsPresent(connection) == IndexPartCount)
        return;
    // Another copy may be adding it too: the write lock decides, and the second finds it made.
    db.BeginTrans();
    try {
        const int present = IndexPartsPresent(connection);
        if (present != IndexPartCount) {
            // Part of an index, left by hand or by a damaged file, is made anew whole.
            if (present > 0) {
                for (const char *trigger : {"LogSearchAdd", "LogSearchRemove", "LogSearchChange"})
                    connection.exec(QByteArray("DROP TRIGGER IF EXISTS ") + trigger);
                connection.exec("DROP TABLE IF EXISTS LogText");
                connection.exec("DROP TABLE IF EXISTS LogPhone");
            }
            for (const QString &statement : IndexStatements())
                connection.exec(statement.toUtf8().constData());
        }
        db.CommitTrans();
    } catch (const JetError &) {
        try {
            db.Rollback();
        } catch (const JetError &) {
        }
        throw;
    }
}

// Runs the work on the file at the path, which is closed afterwards whatever happens.
template <typename Work>
auto OnLogFile(const QString &path, Work work)
{
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    struct Closer {
        Database &db;
        ~Closer()
        {
            try {
                db.Close();
            } catch (const JetError &) {
            }
        }
    } closer{db};
    return work(db);
}

} // namespace

void AddLogSearchIndex(const QString &path)
{
    OnLogFile(path, [](Database &db) { EnsureLogSearchIndex(db); });
}

bool HasLogSearchIndex(const QString &path)
{
    return OnLogFile(path, [](Database &db) { return IndexPartsPresent(*db.connection()) == IndexPartCount; });
}

int ShowFoundMessages(DataControl &dataLog, const FoundQuery &query)
{
    if (!LogViewOpen() && !OpenLogView(dataLog))
        return -1;
    dataLog.SetRecordSource(query.recordSource, query.values);
    try {
        dataLog.Refresh();
    } catch (const JetError &error) {
        MsgBox(QStringLiteral("Error Opening Message Log Database\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        CloseLogView(dataLog);
        return -1;
    }
    QCoreApplication::processEvents();
    return dataLog.rowCount();
}

int EarlierCalls(const QString &path, const CallerHistory &history)
{
    const Conditions conditions = HistoryConditions(history);
    if (conditions.sql.isEmpty())
        return 0;
    return OnLogFile(path, [&conditions](Database &db) {
        EnsureLogSearchIndex(db);
        Statement calls(*db.connection(), QStringLiteral("SELECT count(*) FROM Messages WHERE ")
                                              + conditions.sql.join(QStringLiteral(" AND ")));
        for (int i = 0; i < conditions.values.size(); ++i)
            calls.bind(i + 1, conditions.values[i]);
        calls.step();
        const int count = int(calls.integerColumn(0));
        calls.reset();
        return count;
    });
}

FoundQuery EarlierCallsQuery(const CallerHistory &history)
{
    const Conditions conditions = HistoryConditions(history);
    FoundQuery query{FoundSelect, conditions.values};
    // No caller and no number: no call is the same one.
    query.recordSource += QStringLiteral(" WHERE ")
        + (conditions.sql.isEmpty() ? QStringLiteral("0 = 1") : conditions.sql.join(QStringLiteral(" AND ")));
    query.recordSource += NewestFirst;
    return query;
}
