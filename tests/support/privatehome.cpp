/*
 * Creates four owner-only folders under a temporary root and points the environment at them.
 */
#include "privatehome.h"

#include <QDir>
#include <QFile>

PrivateHome::PrivateHome()
    : m_root(QDir::tempPath() + QStringLiteral("/ringwell-home-XXXXXX"))
{
    // Without a root the environment stays untouched, so the caller must check isValid() before
    // going on.
    if (!m_root.isValid())
        return;
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    const char *folders[] = {"config", "data", "cache", "runtime"};
    for (int i = 0; i < 4; ++i) {
        const QString folder = m_root.filePath(QLatin1String(folders[i]));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(names[i], folder.toLocal8Bit());
    }
    qputenv("HOME", m_root.path().toLocal8Bit());
}
