#include "testprocess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

PrivateHome::PrivateHome()
    : m_root(QDir::tempPath() + QStringLiteral("/ringwell-test-XXXXXX"))
{
    if (!m_root.isValid())
        return;
    const QString root = m_root.path();
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    const char *folders[] = {"/config", "/data", "/cache", "/runtime"};
    for (int i = 0; i < 4; ++i) {
        const QString folder = root + QLatin1String(folders[i]);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(names[i], folder.toLocal8Bit());
    }
    qputenv("HOME", root.toLocal8Bit());
}

int RunTests(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
