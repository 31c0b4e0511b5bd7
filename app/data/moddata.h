#pragma once

#include <QString>

// The data store: the message log and the caller database.

// Makes a new, empty log file at the path; false (after telling the user) on failure.
bool CreateLogDatabase(const QString &path);
// True when the database engine can be used; otherwise tells the user.
bool CheckDatabaseEngine();
// Makes a new, empty caller file at the path in CallerMDB; false (after telling the user) on
// failure.
bool CreateCallerDatabase();

// The queries of the log views, in the engine's SQL.
extern const QString LogListColumns;
extern const QString LogQuery;
extern const QString ReceiptQuery;
