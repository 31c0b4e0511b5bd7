#pragma once

// The open file behind a Database: one Qt SQL connection and its sqlite3 handle. Shared by the
// database and its recordsets; not part of the layer's interface.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>
#include <set>

struct sqlite3;
class JetError;

// Every open of a file, in this program or another, holds a lock on one byte of it that the
// engine never locks: a read lock for a shared open, a write lock for an exclusive one. The
// engine's own locks live only as long as a statement, so they cannot tell an idle open.
class OpenMark
{
public:
    OpenMark() = default;
    ~OpenMark() { release(); }
    OpenMark(OpenMark &&other) noexcept;
    OpenMark &operator=(OpenMark &&other) noexcept;

    enum class Result { Taken, InUse, NotPlain, NotTaken };
    // NotPlain: a folder, a pipe, a device or a socket, which no open waits for. NotTaken: the
    // file could not be opened for it (the engine then says why).
    Result take(const QString &path, bool exclusive);
    void release();

private:
    int m_fd = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

struct Connection {
    QString path;            // as the caller named it, and as errors show it
    QString name;            // of the Qt SQL connection
    QSqlDatabase database;
    sqlite3 *handle = nullptr;
    bool open = false;
    // A lock held while the file is open, so that an exclusive open sees every other open.
    OpenMark mark;
    // Called by Close so that no statement outlives the connection.
    std::set<std::function<void()> *> closers;
    // While a new file is being made: the file it is made in, and where it goes once whole.
    QString made;
    QString madeFor;

    // A file being made and never closed is removed.
    ~Connection();
    // A file being made is put in place; that alone may throw JetError.
    void close();
    // Runs one statement without results on the raw handle; throws JetError.
    void exec(const char *sql) const;
};

struct sqlite3_stmt;

// A statement prepared once on the connection's handle and run many times: the seeks of a
// recordset, which run on every key typed, go this way rather than through Qt SQL.
class Statement
{
public:
    Statement(const Connection &connection, const QString &sql);   // throws JetError
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value);   // 1-based, as SQLite counts
    // Runs to the next row: true at a row, false at the end; throws JetError.
    bool step();
    QVariant column(int index) const;   // 0-based
    qint64 integerColumn(int index) const;
    // The 0-based index of the column of that name (without regard to case), or -1.
    int columnIndex(const QString &name) const;
    // Whether a run has begun and neither reached its end nor been reset.
    bool busy() const;
    // Ends the run so that no read stays open.
    void reset();

private:
    const Connection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
};

enum class OpenMode { Shared, Exclusive, Create };

// Opens (or, with Create, first makes) the file. Throws JetError.
std::shared_ptr<Connection> OpenConnection(const QString &path, OpenMode mode, bool readOnly);

// A path as the engine's messages quote it.
QString QuotedPath(const QString &path);

// The engine's error for what SQLite reported.
JetError EngineError(int sqliteCode, const QString &message, const QString &path = {});
JetError EngineError(const QSqlError &error, const QString &path = {});

// Ends every statement left running on every open file, so that no lock stays held.
void FreeAllLocks();
