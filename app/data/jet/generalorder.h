#pragma once

#include <QStringView>

struct sqlite3;

// The General collating order: English text order that ignores case. Text fields and their
// indexes sort by it in every file, so it must not change between runs or machines.
int GeneralCompare(QStringView left, QStringView right);

// Makes the order and the engine's text functions known to one connection.
bool RegisterGeneralOrder(sqlite3 *handle);
