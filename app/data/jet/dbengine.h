#pragma once

#include <QString>

#include "data/jet/database.h"

// A session of the engine, in which databases are made and opened.
class Workspace
{
public:
    // A new, empty file at the path, which must be missing (DatabaseMissing); the locale string
    // names its collating order (General). The database is returned open, and reaches the path
    // when it is closed: until then it is made under another name, so that a program killed
    // while making it leaves no half-made file there.
    Database CreateDatabase(const QString &path, const QString &locale);
    // Shared unless options holds dbOpenExclusive.
    Database OpenDatabase(const QString &path, int options = 0, bool readOnly = false);
    void Close();
};

// No database is at the path: no file, or an empty one, as a making that never finished leaves.
bool DatabaseMissing(const QString &path);

// The engine itself.
namespace DBEngine {
// The default workspace is 0; taking it fails when the engine cannot work.
Workspace Workspaces(int index);
// With dbFreeLocks, ends every read left running so that other programs may write.
void Idle(int action = 0);
// The Qt SQL driver the engine runs on ("QSQLITE").
void SetDriverName(const QString &name);
}
