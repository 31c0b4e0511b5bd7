#pragma once

#include <QStringView>

struct sqlite3;

// The General collating order: letters sort with their accented forms and case is ignored.
// Text fields and their indexes sort by it in every file, so it must not change between runs,
// machines or library versions.
int GeneralCompare(QStringView left, QStringView right);

// Whether the text's base letters begin with the prefix's, whatever the case and accents of
// either. Such texts sort next to one another: walking an index on from a seek for the prefix,
// the first text that does not ends them.
bool BeginsWithBaseLetters(QStringView text, QStringView prefix);

// Makes the order and the engine's text functions known to one connection.
bool RegisterGeneralOrder(sqlite3 *handle);
