/*
 * Gives mail errors their wording: a MailError raised with an empty description takes the text
 * that MailErrorText has for its number, and a description given by the caller is kept as it is.
 */
#include "mail/mapi/mailerror.h"

MailError::MailError(std::int64_t number, const QString &description)
    : AppError(number, description.isEmpty() ? MailErrorText(number) : description,
               QStringLiteral("Mail"))
{
}

QString MailErrorText(std::int64_t number)
{
    switch (number) {
    case MailErrorNumber::UserAbort:
        return QStringLiteral("The user cancelled the operation");
    case MailErrorNumber::Failure:
        return QStringLiteral("The mail system failed");
    case MailErrorNumber::LoginFailure:
        return QStringLiteral("The mail system could not sign on");
    case MailErrorNumber::UnknownRecipient:
        return QStringLiteral("The recipient is not in the address book");
    case MailErrorNumber::InvalidMessage:
        return QStringLiteral("The message is no longer in the mailbox");
    case MailErrorNumber::AmbiguousRecipient:
        return QStringLiteral("The recipient matches more than one name in the address book");
    case MailErrorNumber::CancelledDuringSend:
        return QStringLiteral("The user cancelled the sending");
    default:
        // Numbers outside the mail layer's own are looked up among the program's general error
        // texts, so such a number can be raised here too.
        return StandardErrorText(number);
    }
}
