#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

class DataControl;

// Finding messages in the log: by caller, company, phone number, words of the note and a range
// of dates. The texts are found through a full-text index that lives in the log file beside
// its tables and that the file's own triggers keep in step with every write, whichever copy of
// the program makes it; a log made without the index gets it on first use.

struct LogSearch {
    QString caller{};
    QString company{};
    QString phone{};   // only its digits count
    QString note{};
    QDate from{};      // none: from the first message
    QDate to{};        // none: to the last; the whole day counts
};

// The words of a text as the index holds them: runs of letters and digits; anything else
// (quotes, the index's operators, NUL) only parts words.
QStringList SearchWords(const QString &text);
// The digits of a phone number, without its punctuation.
QString PhoneDigits(const QString &phone);

// Why a search cannot be run, for the user; empty when it can.
QString SearchProblem(const LogSearch &search);

// The query of the found messages as the data control runs it, newest first, with the values
// bound to its parameters.
struct FoundQuery {
    QString recordSource;
    QVariantList values;
};
FoundQuery FoundMessagesQuery(const LogSearch &search);

// Whether the log file at the path carries the index and its triggers.
bool HasLogSearchIndex(const QString &path);
// Adds the index and its triggers to the log file at the path and fills it from the records,
// in one write; a file that has them is left alone. Throws JetError.
void AddLogSearchIndex(const QString &path);

// Shows the messages a query finds on the data control, newest first; the number of rows it
// shows at first (0 when nothing was found), or -1 when the query failed (the user has been
// told).
int ShowFoundMessages(DataControl &dataLog, const FoundQuery &query);

// The earlier calls from a caller or a number: those logged before the given date-time (all
// when it has none), leaving out the record of that ID. The same caller is the same name; the
// same number is one holding all the digits of a number long enough to tell callers apart.
struct CallerHistory {
    QString caller;
    QString phone;
    QDateTime before;
    qint64 exceptId = 0;
};
// How many the log file at the path holds; it gets its index first when it has none. Throws
// JetError.
int EarlierCalls(const QString &path, const CallerHistory &history);
// The query that lists them.
FoundQuery EarlierCallsQuery(const CallerHistory &history);
