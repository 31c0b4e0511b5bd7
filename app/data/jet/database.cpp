/*
 * Turns calls on a database into transactions, catalogue queries and recordsets on one shared
 * connection. Operations on the file go through connection(), which throws once it is closed, so
 * they need no test of their own. Append makes a table and its indexes in a transaction it starts
 * itself; SQLite does not nest BEGIN, so Append cannot be called between BeginTrans and
 * CommitTrans.
 */
#include "data/jet/database.h"

#include <QSqlQuery>

#include "data/jet/connection.h"
#include "data/jet/jeterror.h"

Database::Database(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

bool Database::isOpen() const
{
    return m_connection && m_connection->open;
}

QString Database::Name() const
{
    return m_connection ? m_connection->path : QString();
}

const std::shared_ptr<Connection> &Database::connection() const
{
    if (!isOpen())
        throw JetError(JetErrorNumber::ObjectInvalid);
    return m_connection;
}

TableDef Database::CreateTableDef(const QString &name) const
{
    TableDef table;
    table.Name = name;
    return table;
}

Recordset Database::OpenRecordset(const QString &table)
{
    return Recordset(connection(), table);
}

void Database::Close()
{
    if (m_connection)
        m_connection->close();
}

void TableDefCollection::Append(const TableDef &table)
{
    const auto &connection = m_database.connection();
    const QStringList statements = TableDefStatements(table);
    QSqlQuery exists(connection->database);
    exists.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    exists.addBindValue(table.Name);
    if (!exists.exec())
        throw EngineError(exists.lastError(), connection->path);
    const bool found = exists.next();
    // Ends the read before the transaction begins, so that it holds no lock on the file.
    exists.finish();
    if (found)
        throw JetError(JetErrorNumber::TableExists, QStringLiteral("Table '%1' already exists.").arg(table.Name));

    connection->exec("BEGIN IMMEDIATE");
    for (const QString &statement : statements) {
        QSqlQuery query(connection->database);
        if (!query.exec(statement)) {
            const QSqlError error = query.lastError();
            query.finish();
            connection->exec("ROLLBACK");
            // The table name was found free above, so a name SQLite reports as taken is put down
            // to an index.
            if (error.databaseText().contains(QLatin1String("already exists")))
                throw JetError(JetErrorNumber::IndexExists);
            throw EngineError(error, connection->path);
        }
    }
    connection->exec("COMMIT");
}

int TableDefCollection::Count() const
{
    const auto &connection = m_database.connection();
    QSqlQuery query(connection->database);
    // The backslash makes the underscore literal, as LIKE otherwise takes it for any character:
    // sqlite_sequence is left out, but a table named sqlitedata is counted.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        throw EngineError(query.lastError(), connection->path);
    query.next();
    const int count = query.value(0).toInt();
    query.finish();
    return count;
}

void Database::BeginTrans()
{
    // IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway
    // through the changes.
    connection()->exec("BEGIN IMMEDIATE");
}

void Database::CommitTrans()
{
    connection()->exec("COMMIT");
}

void Database::Rollback()
{
    connection()->exec("ROLLBACK");
}
