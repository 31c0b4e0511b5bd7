#pragma once

#include <QString>

// Where the program keeps its files for the current user. Each ends without a slash.
QString ConfigDirectory();   // settings, profiles, "MSMAIL.INI": $XDG_CONFIG_HOME/Ringwell
QString DataDirectory();     // data files, the default post office: $XDG_DATA_HOME/Ringwell
// The window registry's folder, made when missing: $XDG_RUNTIME_DIR/ringwell-<uid> (else
// /tmp/ringwell-<uid>), mode 0700. When that folder is not the user's own and closed to others,
// a private folder under $XDG_CACHE_HOME/Ringwell; empty when neither can be had.
QString RuntimeDirectory();

// Makes the directory (and its parents) when it is missing; false when that fails.
bool EnsureDirectory(const QString &path);
