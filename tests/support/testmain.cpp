// Every test program starts here: offscreen widgets, a private HOME and XDG folders for this
// process (CTest runs each test in a process of its own), English (United States), and the
// screen resolution RINGWELL_TEST_DPI asks for.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A screen of that many dots per inch, with the program's twips and fonts in its pixels
    // (not a 96 DPI layout scaled up).
    const QByteArray dpi = qgetenv("RINGWELL_TEST_DPI");
    if (!dpi.isEmpty()) {
        qputenv("QT_FONT_DPI", dpi);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/ringwell-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QString root = home.path();
    const char *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    const char *folders[] = {"/config", "/data", "/cache", "/runtime"};
    for (int i = 0; i < 4; ++i) {
        const QString folder = root + QLatin1String(folders[i]);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(names[i], folder.toLocal8Bit());
    }
    qputenv("HOME", root.toLocal8Bit());

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
