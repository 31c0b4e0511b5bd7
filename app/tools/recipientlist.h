#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

// The recipient pick list file: one name a line, each ended by CR LF, in the list's order.
// It is the user's own data, so reading takes what it can from any file and writing replaces
// the file whole or not at all.

// A name is at most this many characters; a longer line of the file is cut there.
constexpr int MaxRecipientName = 256;
// Reading stops after this many names or this many bytes, so that a file that is not a pick
// list cannot hold the program up.
constexpr int MaxRecipientNames = 10000;
constexpr qint64 MaxRecipientFileBytes = 16 * 1024 * 1024;

// The names of the file at path, in file order. A missing or unreadable file gives what was
// read before the failure, usually nothing.
QStringList ReadRecipientFile(const QString &path);

// The name as the list keeps it: a line break cannot split it into two entries, and it fits
// the file's line.
QString RecipientName(const QString &text);

// Adds a name to a list box; a sorted list box puts it in its place, comparing names without
// regard to letter case.
void AddRecipient(QListWidget *list, const QString &name);

// Fills the list box from the file named by the RecipsFile setting.
void LoadRecipientList(QListWidget *list);

// Writes the list box's entries to the file named by the RecipsFile setting; an empty list
// removes the file. A failure leaves the old file as it was and says so in a message box;
// the result is false then.
bool SaveRecipientList(const QListWidget *list);
