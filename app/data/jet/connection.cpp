/*
 * Opens SQLite files through Qt's driver, gives them shared, exclusive and create modes, and
 * reports failures as JetError. OpenConnection checks the path, takes an OpenMark on the file,
 * opens the driver and then works on the raw sqlite3 handle, which Statement uses as well. Marks
 * are counted per file and open connections are listed in statics shared by the whole program.
 * Closing runs in a fixed order: the closers, the driver's database, the mark, and last the
 * placing of a newly made file.
 */
#include "data/jet/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUrl>

#include <sqlite3.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "data/jet/dbengine.h"
#include "data/jet/generalorder.h"
#include "data/jet/jeterror.h"
#include "data/jet/newfile.h"

namespace {

// How long an operation waits for another program's write to end. An exclusive holder is not
// waited for: its open mark tells at once.
constexpr int WriterWaitMs = 5000;
// Tries again every millisecond while another program holds the lock, up to WriterWaitMs. The
// engine's own wait sleeps up to 100 ms between tries: a program writing record after record
// holds the lock at nearly every one of them, and a reader gave up after 5 s of such tries.
int WaitForWriter(void *, int tries)
{
    // SQLite passes the number of earlier calls for the same lock, so 5000 tries of at least 1 ms
    // each make about 5 s. Returning 0 ends the wait and the statement fails with SQLITE_BUSY.
    if (tries >= WriterWaitMs)
        return 0;
    usleep(1000);
    return 1;
}

// An exclusive open waits only for a program that opened the file without a mark.
constexpr int ExclusiveWaitMs = 500;

// Past the engine's own lock bytes (the page at 1 GiB and the 510 bytes after it).
constexpr off_t OpenMarkByte = 0x40000000 + 0x1000;

// Marks of this program by file, and the descriptors of released ones. Closing any descriptor
// of a file drops every POSIX lock this program holds on it, the engine's among them: a
// released mark's descriptor is closed only once no other mark, and so no open, is left.
struct MarkedFile {
    // Marks not yet released; the entry is erased when this reaches 0.
    int marks = 0;
    std::vector<int> released;
};

// Keyed by device and inode, so two paths that lead to one file share an entry.
std::map<std::pair<quint64, quint64>, MarkedFile> &MarkedFiles()
{
    static std::map<std::pair<quint64, quint64>, MarkedFile> files;
    return files;
}

// Never waits: a conflicting lock makes it return false at once, with the reason in errno. The
// lock belongs to the open file description, not to the process, so two marks within this program
// conflict just as marks of two programs do.
bool Lock(int fd, short type)
{
    // The zeroed structure matters: the F_OFD commands require l_pid to be 0.
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // Byte 1073745920, usually far past the end of the file. A lock may lie there, and it does not
    // make the file grow.
    lock.l_start = OpenMarkByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Plain pointers that own nothing: OpenConnection enters them and Connection::close() takes them
// out before the handle becomes invalid.
std::set<Connection *> &OpenConnections()
{
    static std::set<Connection *> connections;
    return connections;
}

QString NextConnectionName()
{
    // The number is not used twice in a run, because addDatabase with a name already in use would
    // replace that connection.
    static int counter = 0;
    return QStringLiteral("ringwell-jet-%1").arg(++counter);
}

sqlite3 *HandleOf(const QSqlDatabase &database)
{
    // The driver hands out its handle inside a QVariant. The type name is checked before the cast,
    // and constData() points to the stored pointer, hence the extra level of indirection.
    const QVariant v = database.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

int LastCode(sqlite3 *handle)
{
    // The low byte of an extended code is the primary one: 2067 (a unique constraint) & 0xff gives
    // 19, SQLITE_CONSTRAINT.
    return sqlite3_extended_errcode(handle) & 0xff;
}

QString LastMessage(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Runs a statement on the raw handle and reports its primary result code.
int Run(sqlite3 *handle, const char *sql)
{
    return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) & 0xff;
}

int UserVersion(sqlite3 *handle)
{
    // Stays 0 when the query fails or returns no row.
    int version = 0;
    sqlite3_exec(
        handle, "PRAGMA user_version",
        [](void *out, int, char **values, char **) {
            *static_cast<int *>(out) = values[0] ? std::atoi(values[0]) : 0;
            return 0;
        },
        &version, nullptr);
    return version;
}

JetError InUse(const QString &path)
{
    return JetError(JetErrorNumber::FileInUse, QStringLiteral("Couldn't use %1; file already in use.").arg(QuotedPath(path)));
}

JetError NotPlain(const QString &path)
{
    return JetError(JetErrorNumber::UnrecognizedFormat,
                    QStringLiteral("Couldn't use %1; it is not a plain file (a folder, a pipe or a device).").arg(QuotedPath(path)));
}

} // namespace

QString QuotedPath(const QString &path)
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(path) + QLatin1Char('\'');
}

// The count in MarkedFiles stays as it is, since the mark only changes its holder. The source is
// left with -1, which makes its release() do nothing.
OpenMark::OpenMark(OpenMark &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
}

OpenMark &OpenMark::operator=(OpenMark &&other) noexcept
{
    // Without this test, assigning a mark to itself would release it.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

// Gives up any mark held before, then opens the file and locks the mark byte: a write lock for an
// exclusive open, a read lock for a shared one. A write lock needs a descriptor open for writing,
// so an exclusive mark asks for O_RDWR and a shared one makes do with O_RDONLY.
OpenMark::Result OpenMark::take(const QString &path, bool exclusive)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // A pipe would make the open wait for a writer for ever.
    const int fd = ::open(name.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    // A folder opened for writing fails with EISDIR. Opened for reading it succeeds, and the file
    // type check below turns it away.
    if (fd < 0)
        return errno == EISDIR || errno == ENXIO ? Result::NotPlain : Result::NotTaken;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool plain = S_ISREG(info.st_mode);
        ::close(fd);
        return plain ? Result::NotTaken : Result::NotPlain;
    }
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    // Counted before the lock is tried, because release() expects to find the entry when the lock
    // fails.
    ++MarkedFiles()[{m_device, m_inode}].marks;
    if (!Lock(fd, exclusive ? F_WRLCK : F_RDLCK)) {
        // errno is read first, as the calls made by release() may overwrite it.
        const bool busy = errno == EAGAIN || errno == EACCES;
        release();
        return busy ? Result::InUse : Result::NotTaken;
    }
    return Result::Taken;
}

// Unlocks at once but may keep the descriptor. With two marks on a file, the first release lowers
// the count from 2 to 1 and only stores its descriptor; the second brings it to 0, closes both and
// erases the entry. A mark that holds nothing is left alone.
void OpenMark::release()
{
    if (m_fd < 0)
        return;
    Lock(m_fd, F_UNLCK);
    const auto file = MarkedFiles().find({m_device, m_inode});
    file->second.released.push_back(std::exchange(m_fd, -1));
    if (--file->second.marks == 0) {
        for (const int fd : file->second.released)
            ::close(fd);
        MarkedFiles().erase(file);
    }
}

Connection::~Connection()
{
    // Taking the name away first keeps close() from placing the file. A new database therefore
    // reaches its final path only through an explicit close(); destroying the connection before
    // that discards it.
    const QString unfinished = std::exchange(made, QString());
    close();
    if (!unfinished.isEmpty())
        DiscardNewFile(unfinished);
}

void Connection::close()
{
    if (open) {
        // The loop runs over a copy, so a closer may remove itself from the set. The closers come
        // first, while the handle is still valid.
        for (auto *closer : std::set(closers))
            (*closer)();
        closers.clear();
        open = false;
        handle = nullptr;
        OpenConnections().erase(this);
        database.close();
        // removeDatabase expects that no QSqlDatabase still refers to the connection, so the
        // member is emptied first. The mark goes last, after the engine has closed the file, since
        // closing its descriptor earlier could drop the engine's locks.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        mark.release();
    }
    // Emptied before the call, so a second close() does not place the file again.
    if (!made.isEmpty())
        PlaceNewFile(std::exchange(made, QString()), madeFor);
}

void Connection::exec(const char *sql) const
{
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EngineError(LastCode(handle), LastMessage(handle), path);
}

// The folder is checked before the file: a missing folder gives InvalidPath, a missing file in an
// existing folder FileNotFound. The connection returned has had its schema read, so the file is
// known to be a readable database.
std::shared_ptr<Connection> OpenConnection(const QString &path, OpenMode mode, bool readOnly)
{
    if (path.trimmed().isEmpty())
        throw JetError(JetErrorNumber::InvalidPath, QStringLiteral("'' isn't a valid path."));
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (!info.absoluteDir().exists())
        throw JetError(JetErrorNumber::InvalidPath,
                       QStringLiteral("%1 isn't a valid path. Make sure that the path name is spelled correctly and that you are connected to the server on which the file resides.").arg(QuotedPath(path)));
    // From here on a throw destroys this object, and its destructor undoes what was done so far,
    // including a file made for Create.
    auto connection = std::make_shared<Connection>();
    connection->path = path;
    QString file = absolute;
    if (mode == OpenMode::Create) {
        if (!DatabaseMissing(absolute))
            throw JetError(JetErrorNumber::DatabaseExists);
        // The database is built in a file of its own beside the wanted path, and close() puts it
        // in place.
        file = MakeFileBeside(absolute);
        connection->made = file;
        connection->madeFor = absolute;
    } else if (!info.exists()) {
        throw JetError(JetErrorNumber::FileNotFound, QStringLiteral("Couldn't find file %1.").arg(QuotedPath(path)));
    }

    // NotTaken goes on without a mark: the engine's own open then decides whether the file can be
    // used.
    switch (connection->mark.take(file, mode == OpenMode::Exclusive)) {
    case OpenMark::Result::InUse:
        throw InUse(path);
    case OpenMark::Result::NotPlain:
        throw NotPlain(path);
    default:
        break;
    }
    connection->name = NextConnectionName();
    connection->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection->name);
    // mode=rw: an open never makes a file that is not there.
    connection->database.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
                                         + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    // This timeout covers the steps up to the schema check; the busy handling set at the end
    // replaces it.
    connection->database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                               .arg(mode == OpenMode::Exclusive ? ExclusiveWaitMs : WriterWaitMs));
    if (!connection->database.open()) {
        const QSqlError error = connection->database.lastError();
        // open is not set yet, so close() would skip this and the connection name has to be
        // removed here.
        connection->database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection->name);
        throw EngineError(error, path);
    }
    // Set as soon as the driver has the file, so that close() cleans up after any throw below.
    connection->open = true;
    connection->handle = HandleOf(connection->database);
    OpenConnections().insert(connection.get());
    sqlite3 *handle = connection->handle;
    if (!handle || !RegisterGeneralOrder(handle))
        throw JetError(JetErrorNumber::EngineNotInitialized, QStringLiteral("The database engine could not be initialized."));

    // SQLite fixes the encoding once the database has content, so it is chosen before anything is
    // written.
    if (mode == OpenMode::Create)
        connection->exec("PRAGMA encoding = 'UTF-16le'");
    if (mode == OpenMode::Exclusive) {
        // The write lock taken here is kept until the file is closed, so no other connection,
        // in this program or another, can read or write the file meanwhile.
        connection->exec("PRAGMA locking_mode = EXCLUSIVE");
        // Run gives back the code instead of throwing, so a busy file is reported as FileInUse;
        // exec would report it as CurrentlyLocked.
        const int code = Run(handle, "BEGIN EXCLUSIVE");
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw InUse(path);
        if (code != SQLITE_OK)
            throw EngineError(code, LastMessage(handle), path);
        // The program that holds the file alone means to write it: a file that may not be
        // written, or a folder where its journal cannot be made, is refused now rather than
        // at the first write. Writing the file's version number back proves both.
        if (!readOnly)
            connection->exec(("PRAGMA user_version = " + QByteArray::number(UserVersion(handle))).constData());
        connection->exec("COMMIT");
    }
    // Reading the schema tells a database from another file, and a file in use from a free one.
    const int code = Run(handle, "SELECT count(*) FROM sqlite_master");
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw InUse(path);
    if (code != SQLITE_OK)
        throw EngineError(code, LastMessage(handle), path);
    // An exclusive connection already holds the lock and has nobody to wait for. For the others
    // WaitForWriter takes the place of the driver's timeout, since a connection has only one busy
    // handler.
    if (mode == OpenMode::Exclusive)
        sqlite3_busy_timeout(handle, 0);
    else
        sqlite3_busy_handler(handle, WaitForWriter, nullptr);
    return connection;
}

// Translates by primary code, so extended codes may be passed too. The message matters for
// constraints and for codes not listed here, and the path only where the text names the file.
JetError EngineError(int sqliteCode, const QString &message, const QString &path)
{
    using namespace JetErrorNumber;
    switch (sqliteCode & 0xff) {
    case SQLITE_CONSTRAINT: {
        // The constraint's name carries the kind of rule and the field. "CHECK constraint failed:
        // zerolength:Company" gives the rule "zerolength:Company" and the field "Company". A rule
        // with none of the prefixes tested below is reported as a duplicate value.
        const QString rule = message.section(QLatin1String(": "), 1);
        const QString field = rule.section(QLatin1Char(':'), 1);
        if (rule.startsWith(QLatin1String("size:")))
            return JetError(FieldTooSmall);
        if (rule.startsWith(QLatin1String("zerolength:")))
            return JetError(ZeroLength, QStringLiteral("Field '%1' cannot be a zero-length string.").arg(field));
        if (rule.startsWith(QLatin1String("range:")) || rule.startsWith(QLatin1String("datetime:")))
            return JetError(ConversionError);
        return JetError(DuplicateValue,
                        QStringLiteral("The changes you requested to the table were not successful because they would create duplicate values in the index, primary key, or relationship. Change the data in the field or fields that contain duplicate data, remove the index, or redefine the index to permit duplicate entries and try again."));
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return JetError(CurrentlyLocked, QStringLiteral("Couldn't update; currently locked."));
    case SQLITE_READONLY:
        return JetError(ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    case SQLITE_NOTADB:
        return JetError(UnrecognizedFormat, QStringLiteral("Unrecognized database format %1.").arg(QuotedPath(path)));
    case SQLITE_CORRUPT:
        return JetError(CorruptFile, QStringLiteral("Cannot open database %1. It may not be a database that your application recognizes, or the file may be corrupt.").arg(QuotedPath(path)));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return JetError(CannotOpen, QStringLiteral("The database engine cannot open the file %1. It is already opened exclusively by another user, or you need permission to view its data.").arg(QuotedPath(path)));
    case SQLITE_FULL:
        return JetError(DiskFull, QStringLiteral("Not enough space on disk."));
    case SQLITE_IOERR:
        return JetError(DiskOrNetwork, QStringLiteral("Disk or network error."));
    default:
        return JetError(Reserved, QStringLiteral("Database engine error: %1").arg(message));
    }
}

JetError EngineError(const QSqlError &error, const QString &path)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const QString message = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    // Qt gives the native code as text. When it is not a number, SQLITE_ERROR leads to the default
    // case, which shows the message itself.
    return EngineError(ok ? code : SQLITE_ERROR, message, path);
}

// A statement stopped between rows keeps its read lock, and resetting it lets go. This reaches
// every statement of each open connection, including those the driver prepared, so a reader caught
// halfway starts again at its first row on its next step.
void FreeAllLocks()
{
    for (Connection *connection : OpenConnections()) {
        for (sqlite3_stmt *statement = sqlite3_next_stmt(connection->handle, nullptr); statement;
             statement = sqlite3_next_stmt(connection->handle, statement)) {
            if (sqlite3_stmt_busy(statement))
                sqlite3_reset(statement);
        }
    }
}

Statement::Statement(const Connection &connection, const QString &sql)
    : m_connection(connection)
{
    // The length is in bytes, two for each UTF-16 unit. If this fails, SQLite leaves the statement
    // null, so the throw leaves nothing to finalize.
    if (sqlite3_prepare16_v3(connection.handle, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                             &m_statement, nullptr) != SQLITE_OK)
        throw EngineError(LastCode(connection.handle), LastMessage(connection.handle), connection.path);
}

Statement::~Statement()
{
    // SQLite does not fully close a connection while statements are left on it, so a Statement has
    // to go before its connection closes.
    sqlite3_finalize(m_statement);
}

// Parameters count from 1, while columns count from 0. Text and doubles keep their type and other
// values go in as 64-bit integers, so true is bound as 1. SQLite refuses a bind on a statement
// that is between rows, so reset() comes first.
void Statement::bind(int index, const QVariant &value)
{
    int code;
    if (value.isNull())
        code = sqlite3_bind_null(m_statement, index);
    else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // SQLITE_TRANSIENT makes SQLite copy the text, which is gone at the end of this block.
        code = sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double)
        code = sqlite3_bind_double(m_statement, index, value.toDouble());
    else
        code = sqlite3_bind_int64(m_statement, index, value.toLongLong());
    if (code != SQLITE_OK)
        throw EngineError(LastCode(m_connection.handle), LastMessage(m_connection.handle), m_connection.path);
}

// True while there is a row to read, false at the end; a failure throws.
bool Statement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The error is built before the reset, which is another call on the same handle and could
    // change what it reports. The reset itself ends the failed run, so the statement can be used
    // again.
    const JetError error = EngineError(LastCode(m_connection.handle), LastMessage(m_connection.handle), m_connection.path);
    sqlite3_reset(m_statement);
    throw error;
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, index));
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(m_statement, index));
        // The byte count is asked for after the text, because fetching the text may convert it to
        // UTF-16. "Ann" has 6 bytes, so 3 characters.
        return QVariant(QString(text, sqlite3_column_bytes16(m_statement, index) / 2));
    }
    }
}

// NULL reads as 0 here; column() tells the two apart.
qint64 Statement::integerColumn(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

// Ignores case and returns the first match, or -1 when no column has that name.
int Statement::columnIndex(const QString &name) const
{
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        const auto *text = static_cast<const char16_t *>(sqlite3_column_name16(m_statement, i));
        if (text && QString::fromUtf16(text).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// True once a step has been made and the statement has neither reached its end nor been reset.
bool Statement::busy() const
{
    return sqlite3_stmt_busy(m_statement) != 0;
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    // A reset alone keeps the old values. Once cleared, a parameter that is not bound again is
    // NULL.
    sqlite3_clear_bindings(m_statement);
}
