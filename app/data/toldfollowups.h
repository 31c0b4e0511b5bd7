#pragma once

#include <QString>

// The follow-ups of this user's received messages that are to be told to their senders, and
// those told already, so that each is told once: a file in the data folder, one key a line.
// Each key names the message (its sender, log ID, date and time sent) and the follow-up.

QString FollowUpKey(const QString &sender, const QString &logId, const QString &sent, const QString &action);

enum class FollowUpTelling { None, Due, Told };
// None also when the file cannot be read.
FollowUpTelling FollowUpState(const QString &key);
// False when the file cannot be written: a follow-up due stays untold, one told is told again
// at the next save or opening.
bool SetFollowUpState(const QString &key, FollowUpTelling state);
