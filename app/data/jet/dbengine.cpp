/*
 * Checks that the SQL driver is there, then hands out workspaces that make and open database files
 * through OpenConnection. A Workspace holds no state, so a fresh one serves each call and the
 * databases it returns outlive it.
 */
#include "data/jet/dbengine.h"

#include <QFile>
#include <QSqlDatabase>

#include "data/jet/connection.h"
#include "data/jet/jeterror.h"

namespace {
// The static is made on first use, so the name can be read or set at any point of program start.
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

void DBEngine::SetDriverName(const QString &name)
{
    DriverName() = name;
}

Database Workspace::CreateDatabase(const QString &path, const QString &locale)
{
    Q_UNUSED(locale); // every file sorts text in the General order
    try {
        return Database(OpenConnection(path, OpenMode::Create, false));
    } catch (const JetError &error) {
        // Leave no half-made file behind; a file that was there already stays.
        if (error.number() != JetErrorNumber::DatabaseExists && QFile::exists(path) && QFile(path).size() == 0)
            QFile::remove(path);
        throw;
    }
}

Database Workspace::OpenDatabase(const QString &path, int options, bool readOnly)
{
    // Tested as a bit, so other options may be set beside it.
    const OpenMode mode = (options & dbOpenExclusive) ? OpenMode::Exclusive : OpenMode::Shared;
    return Database(OpenConnection(path, mode, readOnly));
}

// Databases opened through the workspace stay open until their own Close.
void Workspace::Close()
{
}
