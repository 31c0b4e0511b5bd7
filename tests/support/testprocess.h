#pragma once

#include "privatehome.h"

// Runs the process's tests in a QApplication of the platform QT_QPA_PLATFORM names, in English
// (United States).
int RunTests(int argc, char **argv);
