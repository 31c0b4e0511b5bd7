#pragma once

#include <QString>

#include <optional>

// The follow-ups of this user's received messages that are to be told to their senders, and
// those told already, so that each is told once: a file in the data folder, one key a line.
// Each key names the message (its sender, log ID, date and time sent) and the follow-up.

QString FollowUpKey(const QString &sender, const QString &logId, const QString &sent, const QString &action);

enum class FollowUpTelling { None,
                             Due,
                             Told };
// None also when the file cannot be read.
FollowUpTelling FollowUpState(const QString &key);
// False when the file cannot be written: a follow-up due stays untold, one told is told again
// at the next save or opening.
bool SetFollowUpState(const QString &key, FollowUpTelling state);

// A forward of a message from a sender's log went out as this user's own logged message: the
// follow-ups of its recipients are passed on to the first sender, under the first log ID. The
// forward's log ID is one of the log file named.
struct ForwardedFrom {
    QString logId;   // the first sender's log ID
    QString sender;  // the first sender, as the message named them
};
bool SetForwardedFrom(const QString &logFile, const QString &forwardLogId, const ForwardedFrom &from);
std::optional<ForwardedFrom> ForwardOrigin(const QString &logFile, const QString &forwardLogId);
