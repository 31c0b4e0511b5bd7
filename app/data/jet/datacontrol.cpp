/*
 * Pages a query's records into a flat list model that a Qt view scrolls. Refresh opens the file
 * and the table's recordset, translates the query and reads a first batch; fetchMore appends later
 * batches through the same fetchRows and fetchPage. Both go on from m_next, which holds the phase,
 * sort values and key of the last row read, until m_atEnd is set. Setting the database name or
 * record source reads no rows; Refresh must follow.
 */
#include "data/jet/datacontrol.h"

#include "data/jet/connection.h"
#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/jet/jetsql.h"

namespace {
// Rows read by Refresh: a screenful and more, so the first rows show at once; then as the view
// scrolls, more at a time.
constexpr int FirstBatch = 64;
constexpr int FetchBatch = 256;
}

DataControl::DataControl(QObject *parent)
    : QAbstractListModel(parent)
{
}

DataControl::~DataControl()
{
    closeFile();
}

void DataControl::SetDatabaseName(const QString &path)
{
    m_databaseName = path;
}

void DataControl::SetRecordSource(const QString &query, const QVariantList &values)
{
    m_recordSource = query;
    m_sourceValues = values;
}

void DataControl::closeFile()
{
    m_recordset.Close();
    m_recordset = Recordset();
    m_database.Close();
    m_database = Database();
}

void DataControl::Refresh()
{
    beginResetModel();
    m_rows.clear();
    m_next = PagePosition();
    m_atEnd = true;
    try {
        if (m_databaseName.isEmpty()) {
            closeFile();
        } else {
            if (!m_database.isOpen() || m_database.Name() != m_databaseName) {
                closeFile();
                m_database = DBEngine::Workspaces(0).OpenDatabase(m_databaseName);
            }
            const QString table = QueryTable(m_recordSource);
            if (!m_recordset.isOpen() || m_recordset.Name().compare(table, Qt::CaseInsensitive) != 0)
                m_recordset = m_database.OpenRecordset(table);
            // The recordset must be open by now: the translator asks it for field types, and gets
            // 0 for a name the table lacks.
            m_query = TranslateQuery(m_recordSource, [this](const QString &field) {
                for (int i = 0; i < m_recordset.FieldCount(); ++i)
                    if (m_recordset.FieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                        return m_recordset.FieldType(field);
                return 0;
            });
            m_atEnd = false;
            fetchRows(FirstBatch, m_rows);
        }
    } catch (const JetError &) {
        // Rows read before the error are dropped, and the reset is ended before rethrowing, since
        // views wait for its end.
        m_rows.clear();
        m_atEnd = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void DataControl::fetchRows(int count, std::vector<Row> &rows)
{
    // A page shorter than asked for means its phase is used up. Asked for 64, a phase that gives
    // 40 leaves count at 24, so the next phase is asked for 24. A phase that gives all 64 stays
    // current, and the next call finds out whether it has more.
    while (count > 0 && !m_atEnd) {
        const int read = fetchPage(count, rows);
        count -= read;
        if (count > 0) {
            // The phase has no more records: the next one begins.
            ++m_next.phase;
            m_next.within = false;
            m_atEnd = m_next.phase >= PagePhases(m_query);
        }
    }
}

// Reads at most count rows of the current phase; the number read.
int DataControl::fetchPage(int count, std::vector<Row> &rows)
{
    const PageSql page = QueryPage(m_query, m_next, count);
    const auto &connection = m_database.connection();
    Statement statement(*connection, page.sql);
    // The query's own parameters come first in the page's text, then the page's.
    int parameter = 1;
    for (const QVariant &value : m_sourceValues)
        statement.bind(parameter++, value);
    for (const QVariant &value : page.binds)
        statement.bind(parameter++, value);
    const int sortFields = int(m_query.order.size());
    const int listColumn = statement.columnIndex(m_listField);
    int read = 0;
    // The statement's read ends with it, before the rows are shown.
    while (statement.step()) {
        const qint64 key = statement.integerColumn(0);
        rows.push_back({key, listColumn >= 0 ? statement.column(listColumn).toString() : QString()});
        // The position moves with every row, so after an error part way through a page it still
        // names the last row added. Column 0 is the key; the sort fields follow from column 1.
        m_next.within = true;
        m_next.key = key;
        m_next.values.clear();
        for (int i = 0; i < sortFields; ++i)
            m_next.values << statement.column(1 + i);
        ++read;
    }
    statement.reset();
    return read;
}

Recordset &DataControl::GetRecordset()
{
    // The reference is to the member itself, so a Refresh that changes file or table changes what
    // the caller holds.
    if (!m_recordset.isOpen())
        throw JetError(JetErrorNumber::ObjectInvalid);
    return m_recordset;
}

Database &DataControl::GetDatabase()
{
    if (!m_database.isOpen())
        throw JetError(JetErrorNumber::ObjectInvalid);
    return m_database;
}

Bookmark DataControl::BookmarkAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    return Bookmark{m_rows[row].key};
}

int DataControl::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DataControl::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &shown = m_rows[index.row()];
    if (m_rowLook)
        return m_rowLook(index.row(), role, shown.text);
    return role == Qt::DisplayRole ? QVariant(shown.text) : QVariant();
}

bool DataControl::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void DataControl::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Read apart from m_rows because beginInsertRows must be told the row range before the model
    // grows. Rows read before an error stay in here and are still shown.
    std::vector<Row> rows;
    try {
        fetchRows(FetchBatch, rows);
    } catch (const JetError &) {
        // No exception may cross the event loop: the list ends where it could be read.
        m_atEnd = true;
    }
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    // With 64 rows shown and 256 read, this announces rows 64 to 319.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}
