#pragma once

#include <QString>

class frmMain;

// The entry procedure: reads the command line, then hands its command to the copy already
// running, shows only the notifier of a delivered message, or starts the program and carries
// the command out. Returns the program's exit status once it ends.
int Main();

// Starts the program without a command; a copy already running composes a new message instead.
void StartNormally();
// Hands the command to the running copy's poke box; true when a running copy took it.
bool PokeRunningCopy(const QString &command);
// The first top-level window of any copy whose caption contains the text, ignoring letter
// case; 0 when none.
qint64 FindTopWindow(const QString &caption);
// The start-up sequence: the main window (minimised, or in the tray where there is one), the
// first start's setup when no mail profile exists, the logon and the first fetch.
void StartMainWindow(bool minimized = false);

// The main window of this copy once StartMainWindow has loaded it; null before.
frmMain *MainWindow();

QString NotifierCaption();
