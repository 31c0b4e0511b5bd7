#pragma once

#include <QString>

// A mail command, as a later copy hands it to the running one or the command line gives it:
// the digit of its operation, then the identifier of the message it is about.
namespace MailCommand {
constexpr int Compose = 0;    // a new phone message
constexpr int Open = 1;       // open the message on the slip
constexpr int Delivered = 7;  // the message has come: only the alert and the pending list
} // namespace MailCommand

// The operation of a command: the value of its first character, Compose when that is no digit.
int MailCommandOperation(const QString &command);
