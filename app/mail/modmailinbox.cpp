// Saving and deleting inbox messages: the steps on the phone message set that Message.Update
// and Message.Delete call.
#include "mail/mailsession.h"
#include "mail/modmail.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"

bool fMAPISaveMessage(const QString &id, const QString &subject, const QString &noteText)
{
    const QString title = QStringLiteral("fMAPISaveMessage Error");
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        if (!SelectFetched(set, id)) {
            MsgBox(QStringLiteral("Unable to Save Message\r\n\r\nMessage Not Found"), MsgBoxStyle::Exclamation, title);
            return false;
        }
        set.Copy();
        set.SetMsgSubject(subject);
        set.SetMsgNoteText(noteText);
        set.Save();
        return true;
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("There was an error saving this message\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, title);
        return false;
    }
}

bool fMAPIDeleteMessage(const QString &id)
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        if (!SelectFetched(set, id))
            return false;
        set.Delete();
        return true;
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Deleting Message\r\n\r\n") + error.description(), MsgBoxStyle::Exclamation,
               QStringLiteral("fMAPIDeleteMessage Error"));
        return false;
    }
}
