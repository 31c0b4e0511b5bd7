// Sending phone messages, the recipients of a message being composed, and names chosen in
// the mail system's address book.
#include "mail/mailsession.h"
#include "mail/mapi/mailerror.h"
#include "mail/modmail.h"
#include "phonemsg/notetext.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"
#include "text/modtext.h"

bool SendPhoneMessage(const QString &recipients, const QString &subject, const QString &noteText)
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        set.Compose();
        AddRecipients(recipients, set, 1, true);
        set.SetMsgSubject(subject);
        set.SetMsgNoteText(noteText);
        set.SetMsgType(QString::fromUtf16(PhoneMessageClass));
        set.Send(false);
        return true;
    } catch (const AppError &error) {
        // A send the user cancelled in the mail system needs no word about it.
        if (error.number() != MailErrorNumber::CancelledDuringSend)
            MsgBox(QStringLiteral("Error Sending Message\r\n\r\n") + error.description(), MsgBoxStyle::Exclamation);
        return false;
    }
}

void AddRecipients(QString list, MapiMessages &set, int type, bool resolve)
{
    // Each name goes after the recipients the message already has.
    int index = set.RecipCount();
    while (!list.isEmpty()) {
        set.SetRecipIndex(index);
        set.SetRecipDisplayName(TrimBlanks(PopToken(list, QStringLiteral(";"))));
        if (resolve)
            set.ResolveName();
        set.SetRecipType(type);
        ++index;
    }
}

bool PickFromAddressBook(QStringList &names)
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        set.Compose();
        set.Show(false);
        const int chosen = set.RecipCount();
        if (chosen == 0)
            return false;
        QStringList picked;
        for (int k = 0; k < chosen; ++k) {
            set.SetRecipIndex(k);
            picked.append(set.RecipDisplayName());
        }
        names = picked;
        return true;
    } catch (const AppError &) {
        // Closing the address book is no failure to tell.
        return false;
    }
}
