#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "data/moddatalog.h"
#include "phonemsg/followup.h"

class Database;
class DataControl;

// What became of the calls this user logged as sent: the follow-up receipts their recipients'
// copies send back, kept in the log file's FollowUps table beside Messages (a copy that does
// not know the table reads and writes the file as before), and the state each record is in.

// Makes the FollowUps table in a log file that has none yet: the records already there count
// among no open calls. Throws JetError.
void EnsureFollowUpsTable(Database &logDb);

// Stores a follow-up receipt for the record it names, when the record is a message this user
// sent and the receipt's sender was among its recipients. True when the receipt has been dealt
// with and may go (stored, or no evidence of anything); false while logging is off or the log
// cannot be opened, so that it waits. Throws JetError.
bool TakeFollowUp(const FollowUp &followUp, const ReceiptSenderCheck &senderWasRecipient);

// Where a call stands, as its sender's log knows it.
enum class CallState {
    Received,  // a message received, not sent: it has no state for this user
    Open,
    Acknowledged,  // its return receipt came back
    LeftMessage,
    TryAgain,
    Forwarded,
    CalledBack,
};
struct CallStatus {
    CallState state = CallState::Open;
    QDateTime at;  // the last follow-up's time, in this machine's zone
    QString forwardedTo;
    QDateTime sent;        // the record's date and time sent
    bool tracked = false;  // sent since the log kept follow-ups, so it counts among open calls
    bool overdue = false;
};
// The state of the record a row of the log view shows; no value when the row has no record.
// overdueMinutes: open calls older than that are overdue; 0 for never. Throws JetError.
std::optional<CallStatus> RowCallStatus(DataControl &dataLog, int row, const QDateTime &now, int overdueMinutes);
// The state in words, as the log views show it ("Called back 12/31/2026 2:05 PM"); nothing for
// a call with no news. The open calls add how long each has been open, and "Overdue" first
// when it is.
QString CallStatusText(const CallStatus &status, const QDateTime &now, bool openCalls);

// The open calls: sent since the log kept follow-ups, not called back yet, oldest first.
QString OpenCallsQuery();
void ShowOpenCalls(DataControl &dataLog);
