/*
 * Holds one directory for the whole process, falling back to the data directory while none is set.
 */
#include "settings/programdir.h"

#include "platform/paths.h"

namespace {

QString &programDir()
{
    static QString dir;
    return dir;
}

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

QString ProgramDir()
{
    if (programDir().isEmpty())
        return withSlash(DataDirectory());
    return programDir();
}

void SetProgramDir(const QString &directory)
{
    // An empty argument brings the fallback back.
    programDir() = directory.isEmpty() ? QString() : withSlash(directory);
}
