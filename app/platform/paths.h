#pragma once

#include <QString>

// Where the program keeps its files for the current user. Each ends without a slash.
QString ConfigDirectory();   // settings, profiles, "MSMAIL.INI": $XDG_CONFIG_HOME/Ringwell
QString DataDirectory();     // data files, the default post office: $XDG_DATA_HOME/Ringwell
// The window registry's folder, made when missing: $XDG_RUNTIME_DIR/ringwell-<uid> (else
// /tmp/ringwell-<uid>), mode 0700. When that folder is not the user's own and closed to others,
// a private folder under $XDG_CACHE_HOME/Ringwell; empty when neither can be had.
QString RuntimeDirectory();

// Makes the directory (and its parents) when it is missing, for the user alone (0700). The
// directory itself must be a folder, or a link of the user's own to one: a link another user
// left in its place is not followed (folders on the way may be links).
// False when it is not there after, and error (when given) says why in plain words.
bool EnsureDirectory(const QString &path, QString *error = nullptr);
