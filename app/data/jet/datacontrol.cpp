#include "data/jet/datacontrol.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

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

void DataControl::SetRecordSource(const QString &query)
{
    m_recordSource = query;
}

void DataControl::closeFile()
{
    m_rowQuery.reset();
    m_recordset.Close();
    m_recordset = Recordset();
    m_database.Close();
    m_database = Database();
}

void DataControl::Refresh()
{
    beginResetModel();
    m_keys.clear();
    m_rows.clear();
    m_rowQuery.reset();
    m_listColumn = -1;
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
            const TranslatedQuery query = TranslateQuery(m_recordSource, [this](const QString &field) {
                for (int i = 0; i < m_recordset.FieldCount(); ++i)
                    if (m_recordset.FieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                        return m_recordset.FieldType(field);
                return 0;
            });
            const auto &connection = m_database.connection();
            loadKeys(*connection, query.keySql());
            m_rowQuery = std::make_unique<QSqlQuery>(connection->database);
            m_rowQuery->setForwardOnly(true);
            if (!m_rowQuery->prepare(query.rowSql()))
                throw EngineError(m_rowQuery->lastError(), m_databaseName);
            fetchRows(FirstBatch);
        }
    } catch (const JetError &) {
        m_keys.clear();
        m_rows.clear();
        m_rowQuery.reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

// The record numbers come straight from the handle: a list of 100,000 records reads them all
// before it shows its first row.
void DataControl::loadKeys(const Connection &connection, const QString &sql)
{
    Statement keys(connection, sql);
    while (keys.step())
        m_keys.push_back(keys.integerColumn(0));
    keys.reset();
}

void DataControl::fetchRows(int count)
{
    const int first = int(m_rows.size());
    const int last = std::min<int>(first + count, int(m_keys.size()));
    // One read for the whole batch; it ends before the rows are shown.
    const auto &connection = m_database.connection();
    const bool ownRead = sqlite3_get_autocommit(connection->handle) != 0;
    if (ownRead)
        connection->exec("BEGIN");
    struct EndRead {
        const Connection &connection;
        bool active;
        ~EndRead()
        {
            if (active)
                sqlite3_exec(connection.handle, "COMMIT", nullptr, nullptr, nullptr);
        }
    } endRead{*connection, ownRead};
    for (int row = first; row < last; ++row) {
        m_rowQuery->bindValue(0, m_keys[row]);
        QString text;
        if (!m_rowQuery->exec())
            throw EngineError(m_rowQuery->lastError(), m_databaseName);
        if (m_rowQuery->next()) {
            if (m_listColumn < 0)
                m_listColumn = m_rowQuery->record().indexOf(m_listField);
            text = m_listColumn >= 0 ? m_rowQuery->value(m_listColumn).toString() : QString();
        }
        else
            text = QStringLiteral("#Deleted");
        m_rowQuery->finish();
        m_rows << text;
    }
}

Recordset &DataControl::GetRecordset()
{
    if (!m_recordset.isOpen())
        throw JetError(JetErrorNumber::ObjectInvalid);
    return m_recordset;
}

Bookmark DataControl::BookmarkAt(int row) const
{
    if (row < 0 || row >= int(m_keys.size()))
        return {};
    return Bookmark{m_keys[row]};
}

int DataControl::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DataControl::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[index.row()];
    return {};
}

bool DataControl::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_rows.size() < qsizetype(m_keys.size());
}

void DataControl::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int first = int(m_rows.size());
    const int count = std::min<int>(FetchBatch, int(m_keys.size()) - first);
    beginInsertRows(QModelIndex(), first, first + count - 1);
    try {
        fetchRows(count);
    } catch (const JetError &) {
        // No exception may cross the event loop: the rows announced stay empty, the rest go.
        while (m_rows.size() < first + count)
            m_rows << QString();
        m_keys.resize(m_rows.size());
    }
    endInsertRows();
}
