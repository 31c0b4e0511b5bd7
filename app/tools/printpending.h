#pragma once

#include <QString>

#include <functional>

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

// Prints the note texts that noteText gives for positions 1 to count, eight to a page, under
// the header of the first one's recipient. Nothing is printed when count is 0.
void PrintPendingNotes(int count, const std::function<QString(int)> &noteText);
