#pragma once

#include <QString>

// The directory that default data files ("recips.lst", "msglog.mdb", "rgwell.mdb") live in,
// with a trailing "/". Start-up sets it first thing; until then it is the per-user data
// directory, which is also what start-up sets it to.
QString ProgramDir();
void SetProgramDir(const QString &directory);
