/*
 * Gathers sender, resolved recipients and message text into one MimeFields, which BuildMimeMessage
 * turns into the finished text in a single last step.
 */
#include "mail/mime/outgoing.h"

#include <QDateTime>
#include <QUuid>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"

OutgoingMail ComposeOutgoing(const OutgoingMessage &message, const AddressEntry &from, const QString &idDomain,
                             const std::function<AddressEntry(const MailRecipient &)> &resolve)
{
    if (message.recipients.isEmpty())
        throw MailError(MailErrorNumber::UnknownRecipient, QStringLiteral("The message has no recipients"));
    OutgoingMail mail;
    MimeFields fields;
    fields.from = MimeAddress{from.displayName, from.address};
    for (const MailRecipient &recipient : message.recipients) {
        // One lookup feeds both the To header and the returned list, so they agree; if it throws,
        // no mail is returned.
        const AddressEntry entry = resolve(recipient);
        fields.to.append(MimeAddress{entry.displayName, entry.address});
        mail.recipients.append(entry);
    }
    fields.subject = message.subject;
    fields.noteText = message.noteText;
    fields.messageClass = message.messageClass;
    fields.date = QDateTime::currentDateTime();
    // A fresh UUID each call, so composing the same message twice gives two identifiers.
    fields.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + idDomain;
    mail.text = BuildMimeMessage(fields);
    return mail;
}
