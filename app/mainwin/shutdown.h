#pragma once

// The one way the program ends: signs off the mail session, unloads every window from the last
// loaded to the first and leaves the event loops. A second call while one is under way returns
// at once, as unloading the main window calls it again.
void ShutDown();
bool ShutDownUnderWay();

// Makes ShutDown the end of every run from here on: SIGTERM, SIGINT, SIGHUP, the display going
// away and the end of the event loop (the desktop session ending) go through it, and it learns
// the order windows load in.
void InstallShutDown();
