#pragma once

#include <QString>
#include <QStringList>

#include "phonemsg/phonemessage.h"

// The message class of a phone message.
inline constexpr char16_t PhoneMessageClass[] = u"IPM.QVRRingwell.PhoneMsg";

// Captions of the slip's action boxes, "&" marking the access key.
QString ActionCaption(int index);

// The subject line: "PHONE: ", "! " when urgent, the caller, a TAB, the phone.
QString BuildPhoneSubject(const PhoneMessage &message);

// The note text that carries the whole slip (every field but takenBy).
QString BuildNoteText(const PhoneMessage &message);

struct NoteReading {
    PhoneMessage message;     // takenBy stays empty
    bool receiptDue = false;  // a receipt was asked for and not yet sent
};

// Where a label stands in a note text: where it first begins a line, else its first occurrence
// anywhere; -1 when it is missing.
qsizetype FindLabel(const QString &text, const QString &label);
// Where the trailer's "[[" stands in the text after "MESSAGE:": the last one, since the builder
// writes the trailer last and a note may hold "[[" itself; -1 when there is none.
qsizetype FindTrailer(const QString &note);
// The text after the label (FindLabel) up to the next CR LF, without its leading TABs. Empty
// when the label is missing, when no CR LF follows it, or when the CR LF follows directly.
QString LabelLineValue(const QString &text, const QString &label);

// Reads a note text back into its fields. Never fails: what it cannot find stays empty.
NoteReading ParseNoteText(const QString &text);

// Label texts of the note text, numbered so that entries 3 to 7 line up with the slip's boxes
// 3 to 7 (entry 1 is the date line; entry 2 is unused and empty).
const QStringList &FieldLabels();

// The action digits a new slip starts with, and the polling interval in minutes (0: never):
// copies of two settings, loaded at start-up and replaced by the preferences dialog.
QString DefaultActions();
void SetDefaultActions(const QString &digits);
int PollMinutes();
void SetPollMinutes(int minutes);

// Fills FieldLabels and sets DefaultActions and PollMinutes to the settings' values, which the
// caller reads.
void ApplyFieldLabels(const QString &defaultActions, int pollMinutes);
