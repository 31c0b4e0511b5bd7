#pragma once

#include <QString>
#include <QStringList>

// The output of the sqlite3 command on the file, as another program reads it: one line per row,
// columns joined by "|"; empty when the command failed.
QStringList Sqlite3(const QString &path, const QString &sql);
