/*
 * Builds the names of the per-user directories and creates directories on request; asking for a
 * name creates nothing.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

QString ConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ringwell");
}

QString DataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ringwell");
}

QString RuntimeDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // In the shared /tmp the user id keeps users apart: user 1000 gets /tmp/ringwell-1000.
    if (base.isEmpty() || !QDir(base).exists())
        base = QStringLiteral("/tmp");
    return base + QStringLiteral("/ringwell-") + QString::number(getuid());
}

bool EnsureDirectory(const QString &path)
{
    return QDir().mkpath(path);
}
