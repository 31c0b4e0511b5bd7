#pragma once

#include <QString>

#include <memory>

#include "data/jet/recordset.h"
#include "data/jet/tabledef.h"

struct Connection;
class Database;

// The tables of a database, as the engine's TableDefs collection.
class TableDefCollection
{
public:
    explicit TableDefCollection(Database &database) : m_database(database) {}
    // Makes the table, its fields and its indexes in the file, all or nothing.
    void Append(const TableDef &table);
    int Count() const;

private:
    Database &m_database;
};

// An open database file. Copies share the file; Close ends it for all of them, and for its
// recordsets.
class Database
{
public:
    Database() = default;
    explicit Database(std::shared_ptr<Connection> connection);

    bool isOpen() const;
    QString Name() const;

    TableDef CreateTableDef(const QString &name) const;
    TableDefCollection TableDefs() { return TableDefCollection(*this); }
    // A table-type recordset on the table; no current index until Index is set.
    Recordset OpenRecordset(const QString &table);
    // A database just made reaches its path here; only that can fail (JetError).
    void Close();

    // Writes between BeginTrans and CommitTrans reach the file together, or not at all.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // The file's connection, for the data control on the same file.
    const std::shared_ptr<Connection> &connection() const;

private:
    std::shared_ptr<Connection> m_connection;
};
