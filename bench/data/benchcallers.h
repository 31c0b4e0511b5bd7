#pragma once

#include <QString>
#include <QStringList>

// Makes a caller file at the path with as many callers as asked, each named from a mix of
// first and last names (some beyond ASCII) and a number, with a company and a phone. The names
// in the order made; empty when the file could not be made.
QStringList FillCallerFile(const QString &path, int callers);
