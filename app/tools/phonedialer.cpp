/*
 * Passes a trimmed phone number to the telephony service and tells the user about a failure. Three
 * cases are caught in turn: no number, no service, and a request the service turned down, which
 * ReasonFor puts into words.
 */
#include "tools/phonedialer.h"

#include <QString>

#include <optional>

#include "platform/messagebox.h"
#include "platform/telephony.h"
#include "text/modtext.h"

namespace {

// Each text completes a sentence that ends in "because ", so it starts in lower case and brings
// its own full stop.
QString ReasonFor(int result)
{
    switch (result) {
    case TapiResult::NoRequestRecipient:
        return QStringLiteral("no Windows Telephony dialing application is running and none could be started.");
    case TapiResult::RequestQueueFull:
        return QStringLiteral("the queue of pending Windows Telephone dialing requests is full.");
    case TapiResult::InvalidDestAddress:
        return QStringLiteral("the number you specified is invalid.");
    default:
        return QStringLiteral("of an unspecified error.");
    }
}

} // namespace

void DialPhoneNumber(const QString &phoneField)
{
    const QString number = TrimBlanks(phoneField);
    if (number.isEmpty()) {
        MsgBox(QStringLiteral("Enter a number to dial in the Phone text box"),
               MsgBoxStyle::OkCancel + MsgBoxStyle::Information, QStringLiteral("Phone Dialer"));
        return;
    }
    const std::optional<int> result = tapiRequestMakeCall(number);
    // An empty optional means there is no result code at all, so this must be tested before
    // *result is read.
    if (!result) {
        MsgBox(QStringLiteral("Unable to Dial.  TAPI not installed"), MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation,
               AppTitle());
        return;
    }
    if (*result == TapiResult::Success)
        return;
    MsgBox(QStringLiteral("Your request to dial '") + number + QStringLiteral("' could not be fulfilled because ")
               + ReasonFor(*result),
           MsgBoxStyle::OkCancel + MsgBoxStyle::Exclamation, QStringLiteral("Dialer Error"));
}
