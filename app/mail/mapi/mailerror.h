#pragma once

#include <QString>

#include "platform/apperror.h"

// The error numbers of the mail-system layer, as the Simple MAPI control gives them.
namespace MailErrorNumber {
constexpr std::int64_t UserAbort = 32001;
constexpr std::int64_t Failure = 32002;
constexpr std::int64_t LoginFailure = 32003;
constexpr std::int64_t UnknownRecipient = 32014;
constexpr std::int64_t InvalidMessage = 32017;  // the store no longer holds the message
constexpr std::int64_t AmbiguousRecipient = 32021;
constexpr std::int64_t CancelledDuringSend = 0x80040113;
}

// A failed mail operation: one of the numbers above and a description in plain words.
class MailError : public AppError
{
public:
    MailError(std::int64_t number, const QString &description);
};

// The plain description of a mail error number, for errors raised without one of their own.
QString MailErrorText(std::int64_t number);
