// Uses the settings as a copy of the program run by another user would, one line per action:
//   settings_helper get|set|getsetting|savesetting|register ...
// get: Chimes ("True"/"False" or "error <number>"); set: assigns Chimes false ("set" or
// "error <number>"); getsetting/savesetting: the plain functions on Preferences/Chimes;
// register: registers the program with the mail client; hold: takes the settings file's lock
// ("held" or "busy") and keeps it until the process is killed.
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include "platform/plainfile.h"
#include "platform/profilefile.h"
#include "settings/registration.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"

namespace {

QString Act(const QString &action)
{
    try {
        Settings settings;
        if (action == QLatin1String("get"))
            return FromBoolean(settings.Chimes());
        if (action == QLatin1String("set")) {
            settings.SetChimes(false);
            return QStringLiteral("set");
        }
        if (action == QLatin1String("getsetting"))
            return GetSetting(QStringLiteral("Preferences"), QStringLiteral("Chimes"), QStringLiteral("default"));
        if (action == QLatin1String("savesetting"))
            return FromBoolean(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Chimes"), QStringLiteral("False")));
        if (action == QLatin1String("hold")) {
            const PlainFileLock lock(ProfileFile(SettingsStore::defaultPath()).lockPath(), 0);
            std::printf("%s\n", lock.isLocked() ? "held" : "busy");
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        if (action == QLatin1String("register")) {
            RegisterCustomMessage(QCoreApplication::applicationFilePath());
            return QStringLiteral("registered");
        }
        return QStringLiteral("unknown action");
    } catch (const SettingsError &error) {
        return QStringLiteral("error %1").arg(error.number());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const QString &action : app.arguments().mid(1))
        std::printf("%s\n", qPrintable(Act(action)));
    return 0;
}
