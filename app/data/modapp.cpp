/*
 * Gives each feature that is switched on one of three outcomes. With no path set, the default path
 * is stored and its file created; with a path whose file is missing, the file is created there,
 * and the feature is switched off if that fails; an existing file is left alone. When the data
 * folder cannot be made, the setting stays empty, so the next start tries again.
 */
#include "data/modapp.h"

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

void Inform(const QString &text)
{
    MsgBox(text, MsgBoxStyle::OkOnly | MsgBoxStyle::Information, AppTitle());
}

void CheckCallerFile(Settings &settings)
{
    const QString path = settings.CallerMDB();
    if (path.isEmpty()) {
        Inform(QStringLiteral("A Caller Database Will Now Be Created"));
        const QString defaultPath = DefaultDataFile(QStringLiteral("rgwell.mdb"));
        if (defaultPath.isEmpty())
            return;
        // The setting is written first because CreateCallerDatabase takes no path and reads
        // CallerMDB.
        settings.SetCallerMDB(defaultPath);
        CreateCallerDatabase();
    } else if (DatabaseMissing(path)) {
        Inform(QStringLiteral("A Caller Database Will Now Be Created"));
        if (!CreateCallerDatabase())
            settings.SetCallerEnabled(false);
    }
}

void CheckLogFile(Settings &settings)
{
    const QString path = settings.MessageLog();
    if (path.isEmpty()) {
        Inform(QStringLiteral("A Message Log Database Will Now Be Created"));
        const QString defaultPath = DefaultDataFile(QStringLiteral("msglog.mdb"));
        if (defaultPath.isEmpty())
            return;
        // Should the store refuse this write, the SettingsError leaves before a file is made.
        settings.SetMessageLog(defaultPath);
        CreateLogDatabase(defaultPath);
    } else if (DatabaseMissing(path)) {
        Inform(QStringLiteral("A Message Log Database Will Now Be Created"));
        if (!CreateLogDatabase(path))
            settings.SetMessageLogEnabled(false);
    }
}

} // namespace

void CheckDatabases()
{
    Settings &settings = Settings::shared();
    // A store that cannot be written leaves that file to be checked again at the next start.
    try {
        if (SwitchedOn(&Settings::CallerEnabled))
            CheckCallerFile(settings);
    } catch (const SettingsError &) {
    }
    // With its own try block the log is still checked after a SettingsError from the caller check.
    try {
        if (SwitchedOn(&Settings::MessageLogEnabled))
            CheckLogFile(settings);
    } catch (const SettingsError &) {
    }
}
