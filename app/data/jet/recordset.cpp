/*
 * Gives a cursor over one SQLite table, which moves by row number or along a chosen index and
 * edits one record at a time. The constructor reads the fields and indexes from the file. Seek,
 * MoveNext and SetBookmark load a record's stored values into current; AddNew and Edit open a
 * buffer that SetValue fills and Update writes. Values are held in their stored form and converted
 * on the way in by StoredValue and on the way out by ShownValue. Seek and MoveNext need SetIndex
 * first, and moving to another record drops an edit that was not written.
 */
#include "data/jet/recordset.h"

#include <sqlite3.h>

#include <QSqlQuery>
#include <QStringList>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "data/jet/connection.h"
#include "data/jet/jeterror.h"
#include "data/jet/tabledef.h"

namespace {

// None means that no edit is pending. In the other two modes the buffer, not the current record,
// is what Value reads.
enum class Mode { None, Adding, Editing };

struct FieldInfo {
    QString name;
    int type = JetType::Text;
    int size = 0;
    bool autoIncrement = false;
};

struct IndexInfo {
    QString name;
    QList<int> fields;   // in the index's order; Seek compares the first
};

// Types the declaration doesn't name become Text, with the size in its parentheses: TEXT(50) gives
// 50, and one without parentheses 255. An INTEGER key is marked as automatic here for each key
// field; the constructor takes the mark back when the key has more than one.
FieldInfo FieldFromDeclaration(const QString &name, const QString &declared, bool primaryKey)
{
    FieldInfo field;
    field.name = name;
    const QString type = declared.toUpper();
    if (type == QLatin1String("INTEGER")) {
        field.type = JetType::Long;
        field.autoIncrement = primaryKey;
    } else if (type == QLatin1String("TINYINT")) {
        field.type = JetType::Byte;
    } else if (type == QLatin1String("DATETIME")) {
        field.type = JetType::DateTime;
    } else {
        field.type = JetType::Text;
        const int open = type.indexOf(QLatin1Char('('));
        field.size = open < 0 ? 255 : type.mid(open + 1).chopped(1).toInt();
    }
    return field;
}

// Text is accepted when it reads as a number, blanks around it allowed. Infinity and not-a-number
// give no value, like text that is no number.
std::optional<qint64> WholeNumber(const QVariant &value)
{
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(number));   // rounds half to even, as the engine does
}

// What the file holds for a value assigned to a field.
QVariant StoredValue(const FieldInfo &field, const QVariant &value)
{
    // A null string goes on to the switch: a text field stores it as empty text, while a number or
    // date field throws a conversion error.
    if (!value.isValid() || (value.isNull() && value.typeId() != QMetaType::QString))
        return QVariant();
    switch (field.type) {
    case JetType::Byte:
    case JetType::Long: {
        const auto number = WholeNumber(value);
        // The range is checked after rounding, so a Byte takes 255.4 as 255 but refuses 255.6.
        const qint64 low = field.type == JetType::Byte ? 0 : -2147483648LL;
        const qint64 high = field.type == JetType::Byte ? 255 : 2147483647LL;
        if (!number || *number < low || *number > high)
            throw JetError(JetErrorNumber::ConversionError);
        return QVariant(*number);
    }
    case JetType::DateTime: {
        // A date alone means midnight, and text must have the exact stored form. A value of
        // another type, such as a number, leaves this invalid and throws.
        QDateTime dateTime;
        if (value.typeId() == QMetaType::QDateTime)
            dateTime = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dateTime = value.toDate().startOfDay(Qt::UTC);
        else if (value.typeId() == QMetaType::QString)
            dateTime = FromStoredDate(value.toString());
        if (!dateTime.isValid())
            throw JetError(JetErrorNumber::ConversionError);
        return StoredDateText(dateTime);
    }
    default: {
        // A text is stored as text, the empty one too: only a value that is no value is Null.
        const QString text = value.toString();
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    }
}

// The way back from StoredValue: a date-time becomes a QDateTime again, and Null an invalid
// QVariant.
QVariant ShownValue(const FieldInfo &field, const QVariant &stored)
{
    if (stored.isNull())
        return QVariant();
    switch (field.type) {
    case JetType::Byte:
    case JetType::Long:
        return stored.toInt();
    case JetType::DateTime:
        return FromStoredDate(stored.toString());
    default:
        return stored.toString();
    }
}

// The records after one in the order of the keys and then the row number, for a record whose
// values of the keys from the first one on are the parameters ?1, ?2... (missing where the mask
// has the key's bit) and whose row number is the parameter after them. A missing value sorts
// before every value, and a comparison with it is never true: the keys up to the first missing
// value are compared as one row value, which the index can seek.
QString AfterCondition(const QStringList &keys, quint64 missing, int first = 0)
{
    // Parameters are numbered by the key's place, not by how many are used, so MoveNext binds them
    // the same way whatever is missing. With two keys the row number is ?3.
    const int count = int(keys.size());
    const QString row = QStringLiteral("?%1").arg(count + 1);
    // Every key is settled as equal, so only the row number can tell what comes after.
    if (first == count)
        return QStringLiteral("rowid > ") + row;
    // The first missing key from here on, or count when there is none.
    int gap = first;
    while (gap < count && !(missing & (quint64(1) << gap)))
        ++gap;
    QStringList columns, values, equal;
    for (int i = first; i < gap; ++i) {
        columns << keys[i];
        values << QStringLiteral("?%1").arg(i + 1);
        equal << QStringLiteral("%1 = ?%2").arg(keys[i]).arg(i + 1);
    }
    if (gap == count)
        return QStringLiteral("(%1, rowid) > (%2, %3)").arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), row);
    // With keys A, B, C and B missing, the parts are (A) > (?1), then A = ?1 AND B IS NOT NULL,
    // then A = ?1 AND B IS NULL AND ((C, rowid) > (?3, ?4)). ?2 doesn't appear, but binding it is
    // still allowed, as ?4 makes the statement have four parameters.
    QStringList after;
    if (gap > first)
        after << QStringLiteral("(%1) > (%2)").arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    const QString same = equal.isEmpty() ? QString() : equal.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ");
    after << same + keys[gap] + QStringLiteral(" IS NOT NULL");
    after << same + keys[gap] + QStringLiteral(" IS NULL AND (") + AfterCondition(keys, missing, gap + 1) + QLatin1Char(')');
    return QLatin1Char('(') + after.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The key is brought into stored form so that it compares with what the file holds. A key that
// doesn't fit the field is reported as a mismatch of the criteria, not as a failed assignment.
QVariant SeekKey(const FieldInfo &field, const QVariant &key)
{
    if (field.type == JetType::Text)
        return key.toString();
    try {
        return StoredValue(field, key);
    } catch (const JetError &) {
        throw JetError(JetErrorNumber::CriteriaMismatch);
    }
}

} // namespace

struct Recordset::Data {
    std::shared_ptr<Connection> connection;
    QString table;
    QList<FieldInfo> fields;
    QList<IndexInfo> indexes;
    // -1 until SetIndex chooses one.
    int currentIndex = -1;
    std::map<QString, std::unique_ptr<Statement>> seekQueries;   // by comparison, for the current index
    std::unique_ptr<Statement> byRow;
    // The inserts and updates made so far, by their SQL: a thousand edits of the same fields
    // parse it once.
    std::map<QString, std::unique_ptr<Statement>> writes;
    // The records after one in the current index's order, by which of the record's index
    // values are missing. A walk runs on from one MoveNext to the next, one step a record; any
    // other move, a write or freeing the locks ends it, and the next MoveNext starts anew from
    // the current record.
    std::map<quint64, std::unique_ptr<Statement>> walks;
    Statement *walking = nullptr;             // the walk at the current record, if any
    // Set only when MoveNext runs past the last record; Seek and SetBookmark clear it.
    bool eof = false;
    // 0 when there is no current record: before the first move, after a Seek without a match, a
    // Delete, a reload that finds the record gone, or at the end. current may then still hold old
    // values, so this is tested before they are used.
    qint64 currentRow = 0;
    QVariantList current;                     // stored values of the current record
    Mode mode = Mode::None;
    // Stored values, one for each field in the order of fields, while an edit is pending.
    QVariantList buffer;
    // The fields assigned since AddNew or Edit; Update writes these alone.
    QList<bool> changed;
    qint64 lastModified = 0;
    bool noMatch = false;
    bool open = false;
    // The connection keeps the address of this member, so the Data must stay where it is until
    // close() has taken the address back.
    std::function<void()> closer;

    ~Data() { close(); }

    void close()
    {
        if (!open)
            return;
        // Cleared first, so that a second call returns at once. The statements go before the
        // connection is let go, since SQLite won't fully close a database with statements left on
        // it.
        open = false;
        seekQueries.clear();
        writes.clear();
        dropWalks();
        byRow.reset();
        connection->closers.erase(&closer);
        connection.reset();
    }

    QString columnList() const
    {
        QStringList names;
        for (const FieldInfo &field : fields)
            names << QuotedName(field.name);
        return names.join(QStringLiteral(", "));
    }

    // Names match without regard to case. An unknown one throws, so callers can use the result as
    // an index without a check.
    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw JetError(JetErrorNumber::ItemNotFound);
    }

    // Reads the current record from a statement whose first column is the row number.
    void takeRecord(const Statement &statement)
    {
        // Every SELECT here lists rowid and then columnList(), so field i is in column i + 1.
        currentRow = statement.column(0).toLongLong();
        current.resize(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            current[i] = statement.column(i + 1);
    }

    void loadRow(qint64 row)
    {
        if (!byRow)
            byRow = std::make_unique<Statement>(
                *connection, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?").arg(columnList(), QuotedName(table)));
        byRow->bind(1, row);
        const bool found = byRow->step();
        if (found)
            takeRecord(*byRow);
        // Reset after the values are taken and before any throw, so that the statement doesn't
        // keep a read of the file open.
        byRow->reset();
        if (!found) {
            currentRow = 0;
            throw JetError(JetErrorNumber::RecordDeleted);
        }
    }

    // The current index's fields, quoted for SQL.
    QStringList indexKeys() const
    {
        QStringList keys;
        for (const int field : indexes[currentIndex].fields)
            keys << QuotedName(fields[field].name);
        return keys;
    }

    // The index's order, then the row number's, each in that direction.
    QString indexOrder(const QString &direction) const
    {
        QStringList order = indexKeys() << QStringLiteral("rowid");
        for (QString &key : order)
            key += direction;
        return order.join(QStringLiteral(", "));
    }

    // Gives the record nearest to the key on the side asked for. Among 10, 20 and 30, >= 25 finds
    // 30 and < 25 finds 20.
    Statement &seekQuery(const QString &comparison)
    {
        auto found = seekQueries.find(comparison);
        if (found != seekQueries.end())
            return *found->second;
        // The comparison becomes part of the SQL text, so only these five are let through.
        static const QStringList comparisons = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
                                                QStringLiteral("<="), QStringLiteral("<")};
        if (!comparisons.contains(comparison))
            throw JetError(JetErrorNumber::InvalidArgument);
        // For < and <= the index is read backwards, so that LIMIT 1 takes the largest match. Among
        // equal keys this is the one with the highest row number, if the index has no further
        // fields.
        const QString direction = comparison.startsWith(QLatin1Char('<')) ? QStringLiteral(" DESC") : QString();
        auto query = std::make_unique<Statement>(
            *connection, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 %4 ? ORDER BY %5 LIMIT 1")
                             .arg(columnList(), QuotedName(table), indexKeys().first(), comparison, indexOrder(direction)));
        return *(seekQueries[comparison] = std::move(query));
    }

    // The walk from the current record, whose index values are missing where the mask says.
    Statement &walkQuery(quint64 missing)
    {
        // A missing value changes the SQL and not only its parameters, hence one statement for
        // each mask. If preparing it throws, the empty slot stays and the next call tries again.
        std::unique_ptr<Statement> &walk = walks[missing];
        if (!walk)
            walk = std::make_unique<Statement>(*connection, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 ORDER BY %4")
                                                                .arg(columnList(), QuotedName(table),
                                                                     AfterCondition(indexKeys(), missing), indexOrder(QString())));
        return *walk;
    }

    // Keeps the prepared statement for the next walk with the same mask, whereas dropWalks
    // destroys them all.
    void endWalk()
    {
        if (walking)
            walking->reset();
        walking = nullptr;
    }

    // Needed when the index changes, as the SQL names the old index's fields. walking points into
    // walks and so must not outlive them.
    void dropWalks()
    {
        walking = nullptr;
        walks.clear();
    }
};

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString &table)
    : d(std::make_shared<Data>())
{
    d->connection = std::move(connection);
    d->table = table;
    QSqlQuery query(d->connection->database);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuotedName(table))))
        throw EngineError(query.lastError(), d->connection->path);
    QStringList primaryKey;
    // In table_info column 1 is the name, 2 the declared type and 5 the place in the primary key,
    // counted from 1, or 0 for a field outside it.
    while (query.next()) {
        const QString name = query.value(1).toString();
        const bool inKey = query.value(5).toInt() > 0;
        if (inKey)
            primaryKey << name;
        d->fields << FieldFromDeclaration(name, query.value(2).toString(), inKey);
    }
    query.finish();
    // SQLite reports no error for an unknown table here, only no rows.
    if (d->fields.isEmpty())
        throw JetError(JetErrorNumber::TableNotFound,
                       QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it exists and that its name is spelled correctly.").arg(table));
    // Only a single INTEGER key is SQLite's own row number and gets filled in by it; fields of a
    // joint key have to be set by the caller.
    if (primaryKey.size() != 1)
        for (FieldInfo &field : d->fields)
            field.autoIncrement = false;

    // The names are gathered first because the same query object then runs index_info for each.
    QStringList indexNames;
    if (!query.exec(QStringLiteral("PRAGMA index_list(%1)").arg(QuotedName(table))))
        throw EngineError(query.lastError(), d->connection->path);
    while (query.next())
        indexNames << query.value(1).toString();
    query.finish();
    for (const QString &name : indexNames) {
        if (!query.exec(QStringLiteral("PRAGMA index_info(%1)").arg(QuotedName(name))))
            throw EngineError(query.lastError(), d->connection->path);
        IndexInfo index;
        index.name = name;
        while (query.next())
            index.fields << d->fieldIndex(query.value(2).toString());
        query.finish();
        // SQLite makes the sqlite_autoindex_ ones itself for key and unique constraints, so they
        // are not offered by name.
        if (!index.fields.isEmpty() && !name.startsWith(QLatin1String("sqlite_autoindex_")))
            d->indexes << index;
    }
    // Set last: if anything above throws, close() finds nothing open and doesn't look for a closer
    // that was never registered.
    d->open = true;
    d->closer = [data = d.get()] { data->close(); };
    d->connection->closers.insert(&d->closer);
}

// The gate that the members working on an open recordset pass through: once it is closed, by Close
// or through the connection's closer, they throw here.
Recordset::Data &Recordset::data() const
{
    if (!d || !d->open)
        throw JetError(JetErrorNumber::ObjectInvalid);
    return *d;
}

bool Recordset::isOpen() const
{
    return d && d->open;
}

// Still answers after Close, as the table's name is kept.
QString Recordset::Name() const
{
    return d ? d->table : QString();
}

QString Recordset::Index() const
{
    const Data &data = this->data();
    return data.currentIndex < 0 ? QString() : data.indexes[data.currentIndex].name;
}

void Recordset::SetIndex(const QString &name)
{
    Data &data = this->data();
    for (int i = 0; i < data.indexes.size(); ++i) {
        if (data.indexes[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            // Choosing the same index again keeps the prepared queries and a walk under way.
            // Another index leaves the current record in place, and MoveNext goes on from it in
            // the new order.
            if (i != data.currentIndex) {
                data.currentIndex = i;
                data.seekQueries.clear();
                data.dropWalks();
            }
            return;
        }
    }
    throw JetError(JetErrorNumber::NotAnIndex, QStringLiteral("'%1' isn't an index in this table.").arg(name));
}

void Recordset::Seek(const QString &comparison, const QVariant &key)
{
    Data &data = this->data();
    if (data.currentIndex < 0)
        throw JetError(JetErrorNumber::NoCurrentIndex);
    // A pending edit is dropped without being written.
    data.mode = Mode::None;
    data.endWalk();
    Statement &query = data.seekQuery(comparison);
    // Only the index's first field is compared, even when it has more.
    query.bind(1, SeekKey(data.fields[data.indexes[data.currentIndex].fields.first()], key));
    data.noMatch = !query.step();
    data.eof = false;
    // After a miss there is no current record, so MoveNext and Edit throw until another Seek or
    // SetBookmark finds one.
    if (data.noMatch)
        data.currentRow = 0;
    else
        data.takeRecord(query);
    query.reset();
}

bool Recordset::NoMatch() const
{
    return data().noMatch;
}

void Recordset::MoveNext()
{
    Data &data = this->data();
    if (data.currentIndex < 0)
        throw JetError(JetErrorNumber::NoCurrentIndex);
    if (data.currentRow == 0)
        throw JetError(JetErrorNumber::NoCurrentRecord);
    data.mode = Mode::None;
    // A walk that was reset elsewhere is no longer busy. Stepping it would start again after the
    // record it was first bound to, so it is set up anew from the current one.
    if (!data.walking || !data.walking->busy()) {
        data.endWalk();
        const QList<int> &fields = data.indexes[data.currentIndex].fields;
        // One bit for each index field without a value: with fields A and B and only B missing,
        // the mask is 2.
        quint64 missing = 0;
        for (int i = 0; i < fields.size(); ++i)
            missing |= quint64(data.current[fields[i]].isNull()) << i;
        Statement &walk = data.walkQuery(missing);
        // The numbering AfterCondition uses: index field i is ?(i + 1), and the row number comes
        // after the last.
        for (int i = 0; i < fields.size(); ++i)
            walk.bind(i + 1, data.current[fields[i]]);
        walk.bind(int(fields.size()) + 1, data.currentRow);
        data.walking = &walk;
    }
    if (data.walking->step()) {
        data.takeRecord(*data.walking);
    } else {
        // Running off the end leaves no current record, so a second MoveNext throws rather than
        // staying at the end.
        data.endWalk();
        data.currentRow = 0;
        data.eof = true;
    }
}

bool Recordset::Eof() const
{
    return data().eof;
}

void Recordset::AddNew()
{
    Data &data = this->data();
    data.mode = Mode::Adding;
    // Every field starts as Null, and one never assigned is left out of the INSERT, so the table's
    // default applies. The current record stays as it was.
    data.buffer = QVariantList(data.fields.size());
    data.changed = QList<bool>(data.fields.size(), false);
}

void Recordset::Edit()
{
    Data &data = this->data();
    if (data.currentRow == 0)
        throw JetError(JetErrorNumber::NoCurrentRecord);
    data.mode = Mode::Editing;
    // Starts from the values as last read; the record is not read again here.
    data.buffer = data.current;
    data.changed = QList<bool>(data.fields.size(), false);
}

void Recordset::CancelUpdate()
{
    Data &data = this->data();
    data.mode = Mode::None;
    data.buffer.clear();
}

void Recordset::Update()
{
    Data &data = this->data();
    if (data.mode == Mode::None)
        throw JetError(JetErrorNumber::UpdateWithoutAddNew);
    // A write waits to be committed until every read of the file has ended.
    data.endWalk();
    // Both lists are filled in step, so the n-th value belongs to the n-th name in the SQL built
    // below.
    QStringList names;
    QVariantList values;
    for (int i = 0; i < data.fields.size(); ++i) {
        if (data.changed[i]) {
            // Sizes count 16-bit characters, a NUL among them, as the file's own rule does
            // (SQLite's length() counts code points and stops at a NUL).
            if (data.fields[i].type == JetType::Text && data.buffer[i].toString().size() > data.fields[i].size)
                throw JetError(JetErrorNumber::FieldTooSmall);
            names << QuotedName(data.fields[i].name);
            values << data.buffer[i];
        }
    }
    QString sql;
    if (data.mode == Mode::Adding) {
        // An INSERT can't have an empty field list, so a record with nothing assigned takes this
        // form.
        if (names.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuotedName(data.table));
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QuotedName(data.table), names.join(QStringLiteral(", ")),
                           QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    } else {
        // Nothing was assigned, so nothing is written, yet the record counts as the last modified
        // one.
        if (names.isEmpty()) {
            data.mode = Mode::None;
            data.lastModified = data.currentRow;
            return;
        }
        // The separator carries the = ? of each field but the last: A and B give SET A = ?, B = ?
        // WHERE rowid = ?. The row number is added as the last value to match.
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                  .arg(QuotedName(data.table), names.join(QStringLiteral(" = ?, ")));
        values << data.currentRow;
    }
    // The key is the SQL itself, so a statement is used again whenever the same fields are written
    // in the same way.
    std::unique_ptr<Statement> &write = data.writes[sql];
    if (!write)
        write = std::make_unique<Statement>(*data.connection, sql);
    for (int i = 0; i < values.size(); ++i)
        write->bind(i + 1, values[i]);
    // When the write fails, the mode and the buffer stay, so the caller can change a value and
    // call Update again, or cancel.
    try {
        write->step();
    } catch (const JetError &) {
        write->reset();
        throw;
    }
    write->reset();
    // Has to be read before another insert on this connection. An edited record keeps its number,
    // since SetValue refuses the field that holds it.
    const qint64 row = data.mode == Mode::Adding ? sqlite3_last_insert_rowid(data.connection->handle) : data.currentRow;
    data.lastModified = row;
    data.mode = Mode::None;
    data.buffer.clear();
    // A new record does not become the current one; an edited one is read back.
    if (data.currentRow == row)
        data.loadRow(row);
}

void Recordset::Delete()
{
    Data &data = this->data();
    if (data.currentRow == 0)
        throw JetError(JetErrorNumber::NoCurrentRecord);
    data.mode = Mode::None;
    data.endWalk();
    QSqlQuery query(data.connection->database);
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuotedName(data.table))))
        throw EngineError(query.lastError(), data.connection->path);
    query.bindValue(0, data.currentRow);
    if (!query.exec()) {
        // Copied first, as finish() may clear the query's error.
        const QSqlError error = query.lastError();
        query.finish();
        throw EngineError(error, data.connection->path);
    }
    query.finish();
    // No neighbour becomes current: MoveNext throws after a Delete until Seek or SetBookmark finds
    // a record. Deleting one that is already gone is no error.
    data.currentRow = 0;
}

// Passing this to SetBookmark is the way to reach a record just added. Before the first write it
// is not a valid bookmark.
Bookmark Recordset::LastModified() const
{
    return Bookmark{data().lastModified};
}

Bookmark Recordset::GetBookmark() const
{
    const Data &data = this->data();
    if (data.currentRow == 0)
        throw JetError(JetErrorNumber::NoCurrentRecord);
    return Bookmark{data.currentRow};
}

void Recordset::SetBookmark(const Bookmark &bookmark)
{
    Data &data = this->data();
    if (!bookmark.isValid())
        throw JetError(JetErrorNumber::InvalidBookmark);
    data.mode = Mode::None;
    data.endWalk();
    // If the record is gone this throws and leaves no current record, with the two flags below
    // unchanged.
    data.loadRow(bookmark.row);
    data.noMatch = false;
    data.eof = false;
}

QVariant Recordset::Value(const QString &field) const
{
    const Data &data = this->data();
    const int i = data.fieldIndex(field);
    // While an edit is pending the caller sees its own assignments, even with no current record,
    // as after AddNew on an empty table.
    if (data.mode != Mode::None)
        return ShownValue(data.fields[i], data.buffer[i]);
    if (data.currentRow == 0)
        throw JetError(JetErrorNumber::NoCurrentRecord);
    return ShownValue(data.fields[i], data.current[i]);
}

void Recordset::SetValue(const QString &field, const QVariant &value)
{
    Data &data = this->data();
    const int i = data.fieldIndex(field);
    if (data.mode == Mode::None)
        throw JetError(JetErrorNumber::UpdateWithoutAddNew);
    // This field is the row number itself; changing it would move the record away from currentRow
    // and its bookmarks.
    if (data.fields[i].autoIncrement)
        throw JetError(JetErrorNumber::FieldNotUpdatable);
    // Converted before anything is marked, so a value that doesn't fit leaves the field as it was.
    // The length of a text is checked only in Update.
    data.buffer[i] = StoredValue(data.fields[i], value);
    data.changed[i] = true;
}

int Recordset::FieldCount() const
{
    return int(data().fields.size());
}

QString Recordset::FieldName(int index) const
{
    const Data &data = this->data();
    if (index < 0 || index >= data.fields.size())
        throw JetError(JetErrorNumber::ItemNotFound);
    return data.fields[index].name;
}

int Recordset::FieldType(const QString &field) const
{
    const Data &data = this->data();
    return data.fields[data.fieldIndex(field)].type;
}

// The longest text the field takes, in 16-bit characters; 0 for fields that aren't text.
int Recordset::FieldSize(const QString &field) const
{
    const Data &data = this->data();
    return data.fields[data.fieldIndex(field)].size;
}

// May be called again, or after the connection has already closed this recordset.
void Recordset::Close()
{
    if (d)
        d->close();
}
