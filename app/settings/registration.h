#pragma once

#include <QString>

// The mail client learns about phone messages from one entry in its profile file: section
// "Custom Messages", key the phone-message class, a value of ten fields each ended by ";".
inline constexpr char MailProfileFile[] = "MSMAIL.INI";
inline constexpr char CustomMessagesSection[] = "Custom Messages";
// Which mail-client operations go to the library: digit k for command k - 1 (0 compose,
// 1 open, 7 delivered). The second digit is the launch-on-open option.
inline constexpr char DefaultOperationMap[] = "1122222100000000";

// The platform the entry is written on: 1, the family where the mail client reads it.
int GetPlatformId();

// The path in a form with no blank (nor ";", which ends the entry's field), so that the
// library's command line splits after it; empty when the path has one or names no file.
QString GetShortPathName(const QString &longPath);

// The whole value of the entry for a program at that short path.
QString CustomMessageValue(const QString &shortPath, const QString &operationMap = DefaultOperationMap);

// The entry's value as stored (empty when there is none), and its operation map (field 7).
QString ReadCustomMessage();
QString OperationMap(const QString &value);
// Where the operation map begins in the value (0-based), or -1 when it has fewer fields.
qsizetype OperationMapPosition(const QString &value);
// False when the file could not be written.
bool WriteCustomMessage(const QString &value);

// Registers the running program (its real path) with the mail client; called on every start,
// before the main window shows. Keeps the launch digit of an entry already there, so that
// launch-on-open switched off stays off.
void RegisterCustomMessage();
void RegisterCustomMessage(const QString &executablePath);
