#pragma once

#include <QString>
#include <QStringList>

// What the desktop makes of a desktop entry file.

// What desktop-file-validate says of the file; empty when it finds nothing wrong. A validator
// that cannot run says so.
QString DesktopEntryComplaints(const QString &path);
// The program and arguments the entry's Exec line starts, read the way GLib's launcher reads
// it; empty when the file or its Exec line cannot be read.
QStringList DesktopEntryCommand(const QString &path);
