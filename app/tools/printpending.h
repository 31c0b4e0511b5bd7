#pragma once

#include <QString>

// The values the pending printout takes out of a note text, by rules of its own.
struct PendingFields {
    QString date;  // the date, a TAB and the time, as the note text has them
    QString to;
    QString caller;
    QString company;
    QString phone;
    QString action;   // the action captions on one line
    QString message;  // the note on one line
};

PendingFields ReadPendingFields(const QString &noteText);

// Print Pending Messages: every message of Messages in the collection's order, eight to a
// page, under the header of the first one's recipient; every message keeps its read state.
// With no message nothing is printed.
void PrintPendingMessages();
