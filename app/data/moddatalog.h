#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "phonemsg/phonemessage.h"

class Database;
class DataControl;

// The message log of the data store: its table, the two log views over the main window's data
// control, and the receipt status of its records.

// The log's table is open and indexed.
bool LogTableOpen();
// The main window's data control points at the log file.
bool LogViewOpen();

// Makes the log's table ready on the file named by MessageLog, offering to create the file
// when it is missing; false (after telling the user) when it cannot.
bool OpenLogDatabase();
// Closes the table and the database; never fails.
void CloseLogDatabase();
// Switches message logging off; a settings store that refuses the write leaves it as stored.
void SwitchLoggingOff();

// What the log reads from the slip: its fields, takenBy from the "Taken By" label, receiptStatus
// and logId as the raw tags of the receipt label and the date box.
using LogSlip = PhoneMessage;

// Writes the slip into the log and returns the record's ID, or 0 when nothing was logged (logging
// off, or the log cannot be opened). errorText is set only when the slip's date and time are not
// a date. Throws JetError when the engine fails while seeking or saving.
qint32 LogMessage(const LogSlip &slip, QString &errorText);

// A log ID as the log reads it from a slip or a receipt: a number, rounded to a whole record
// number; no value when the text is not a number or no record can have it.
std::optional<qint32> LogRecordNumber(const QString &text);

// The log views on the main window's data control.
bool OpenLogView(DataControl &dataLog);
void CloseLogView(DataControl &dataLog);
void RebindLogView(DataControl &dataLog);
void ShowMessageLog(DataControl &dataLog);
void ShowReceiptRequested(DataControl &dataLog);
// Shows the records of a query of the log in the view, opening the view as needed.
void ShowLogQuery(DataControl &dataLog, const QString &query);

// A record of the log as the slip shows it: logId is its ID, receiptStatus its
// ReceiptAcknowledged, takenBy its Sender; date and time are split from the general date text.
struct LoggedMessage {
    LogSlip slip;
    int receiptAcknowledged = 0;
};
// The record of a row of the data control; no value when the row has no record.
std::optional<LoggedMessage> ReadLoggedMessage(DataControl &dataLog, int row);

// The caption and tag of the receipt status label for a ReceiptAcknowledged value.
struct ReceiptStatusText {
    QString caption;
    QString tag;
};
ReceiptStatusText ReceiptStatus(int receiptAcknowledged);

// Marks the record named by the slip's log ID as ignored; false (after telling the user) when
// nothing was changed.
bool IgnoreReceipt(const QString &logIdTag);

// Whether a receipt's sender was a recipient of the logged message, given the names it went to.
using ReceiptSenderCheck = std::function<bool(const QStringList &recipients)>;
// Marks the record that a receipt names as received, when the receipt can be genuine: the record
// is a message this user sent with a receipt requested, and the receipt's sender was among its
// recipients. True when the receipt has been dealt with and may be deleted; false while logging
// is off or the log cannot be opened, so that it stays for a later pass. Throws JetError.
bool MarkReceiptAcknowledged(const QString &recordNumber, const ReceiptSenderCheck &senderWasRecipient);

// While one lives, the receipts marked reach the log file in one write, at Commit; without Commit
// none of them do. Marking a thousand receipts then waits for the disk once, not a thousand times.
class LogBatch
{
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch &) = delete;
    LogBatch &operator=(const LogBatch &) = delete;
    void Commit();   // throws JetError
};

// The log file, opened as needed, for the tables kept beside Messages; null while logging is
// off or the log cannot be opened.
Database *OpenLogFile();
// Whether the record is one this user sent and senderWasRecipient holds for the names it went
// to; false for a record the log does not hold. A forward's record names whom the message came
// from as its sender: forwards counts it as sent too. Needs OpenLogFile. Throws JetError.
bool SentToSenderOf(qint32 id, const ReceiptSenderCheck &senderWasRecipient, bool forwards = false);
