#pragma once

#include <QByteArray>
#include <QString>

// The desktop's autostart entry for the program ($XDG_CONFIG_HOME/autostart/ringwell.desktop):
// the desktop starts the program with it when the user logs in, so that a phone message
// delivered before the user opens Ringwell is still announced.

// The option the entry starts the program with: it starts minimised (into the tray where the
// desktop has one), and leaves a copy already running alone.
inline constexpr char MinimizedOption[] = "--minimized";

QString AutostartEntryPath();
// The entry's text for the program at that path.
QByteArray AutostartEntry(const QString &executablePath);

// Whether the desktop starts the program at login: the entry is there and not switched off
// (Hidden=true, or X-GNOME-Autostart-enabled=false, as the desktops' own settings write it).
// A link there counts as an entry and is not read. Throws SettingsError when the entry is there
// but cannot be read.
bool AutostartEntryPresent();
// Writes the entry for the program at that path, whole; or removes it. Throws SettingsError
// when that cannot be done; the entry is then as it was.
void WriteAutostartEntry(const QString &executablePath);
void RemoveAutostartEntry();
