#pragma once

#include <QString>

class Database;

// The data store: the message log and the caller database.

// The folder of the default data files, made when missing; empty, after a box, when it cannot
// be (a link in its place is not followed to make a file elsewhere).
QString DefaultDataFolder();
// The default file of that name in the data folder, which is made when missing; empty, after a
// box, when it cannot be.
QString DefaultDataFile(const QString &name);
// The files of the log and of caller search: those the settings name or, where they name none,
// the default files in the data folder, which the settings then name; empty, after a box, when
// that folder cannot be made. Throw SettingsError.
QString LogFile();
QString CallerFile();

// Makes a new, empty log file at the path; false (after telling the user) on failure.
bool CreateLogDatabase(const QString &path);
// Adds the table of every logged message's recipients to a log file made without it. Throws
// JetError.
void AddRecipientsTable(Database &logDb);
// True when the database engine can be used; otherwise tells the user.
bool CheckDatabaseEngine();
// Makes a new, empty caller file at the path in CallerMDB; false (after telling the user) on
// failure.
bool CreateCallerDatabase();

// Caller search over the file named in CallerMDB, which stays open from its first need until the
// user changes it or switches caller search off.

// Opens the file for this program alone, offering to create it when missing; success shows in
// CallerDbOpen, failure switches caller search off.
void OpenCallerDatabase();
void CloseCallerDatabase();
bool CallerDbOpen();
// True while the company and phone boxes hold what the type-ahead put there.
bool CallerFilled();

// The texts of the slip's caller, company and phone boxes.
struct CallerTexts {
    QString caller;
    QString company;
    QString phone;
};
// Completes the caller from the file (its stored form) and fills company and phone from the
// caller found: Filled. With no caller found, Emptied when the company and phone held what the
// type-ahead had put there, which are then empty; else, and on an engine error (told in a
// box), Unchanged.
enum class CallerSearch { Filled, Emptied, Unchanged };
CallerSearch SearchCaller(CallerTexts &slip);
// Adds the caller on the slip, or updates a known caller's company and phone.
void SaveCaller(const CallerTexts &slip);
// Begin a new record or an edit of the current one, as often as the user retries an engine
// error; false when the user cancels.
bool BeginCallerAdd();
bool BeginCallerEdit();

// The first characters of a text that fit a text field of that size, never half a character.
QString FieldText(const QString &text, int size);

// The queries of the log views, in the engine's SQL.
extern const QString LogListColumns;
extern const QString LogQuery;
extern const QString ReceiptQuery;
