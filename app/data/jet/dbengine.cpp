/*
 * Gives out the workspace through which database files are made and opened, each open going to
 * OpenConnection and coming back as a Database. A Workspace holds no state, so closing one ends
 * nothing and the databases opened through it stay open. The driver name is shared by the whole
 * process; set it before calling Workspaces, which checks that the driver is available.
 */
#include "data/jet/dbengine.h"

#include <QFile>
#include <QSqlDatabase>

#include <sys/stat.h>

#include "data/jet/connection.h"
#include "data/jet/jeterror.h"

namespace {
QString &DriverName()
{
    static QString name = QStringLiteral("QSQLITE");
    return name;
}
}

Workspace DBEngine::Workspaces(int index)
{
    if (index != 0)
        throw JetError(JetErrorNumber::ItemNotFound);
    if (!QSqlDatabase::isDriverAvailable(DriverName()))
        throw JetError(JetErrorNumber::EngineNotInitialized,
                       QStringLiteral("The database engine could not be initialized: the driver %1 is not installed.").arg(DriverName()));
    return Workspace();
}

void DBEngine::Idle(int action)
{
    if (action & dbFreeLocks)
        FreeAllLocks();
}

bool DatabaseMissing(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    // A folder or a device that is there does not count as missing, whatever its size; a regular
    // file of no bytes does.
    return S_ISREG(info.st_mode) && info.st_size == 0;
}

void DBEngine::SetDriverName(const QString &name)
{
    DriverName() = name;
}

Database Workspace::CreateDatabase(const QString &path, const QString &locale)
{
    Q_UNUSED(locale); // every file sorts text in the General order
    return Database(OpenConnection(path, OpenMode::Create, false));
}

Database Workspace::OpenDatabase(const QString &path, int options, bool readOnly)
{
    const OpenMode mode = (options & dbOpenExclusive) ? OpenMode::Exclusive : OpenMode::Shared;
    return Database(OpenConnection(path, mode, readOnly));
}

void Workspace::Close()
{
}
