// Saving and deleting inbox messages: saving through the message object, and the steps on the
// phone message set that Message.Update and Message.Delete call.
#include "mail/mailsession.h"
#include "mail/mapi/mailerror.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"

namespace {

// The message is no longer in the mailbox: a fetch since it was shown did not find it (the
// collection has no such key), or the store has it no more.
bool IsGone(const AppError &error)
{
    return (dynamic_cast<const MessageError *>(&error) && error.number() == MessageErrorNumber::NoSuchKey)
        || (dynamic_cast<const MailError *>(&error) && error.number() == MailErrorNumber::InvalidMessage);
}

} // namespace

InboxSave SaveInboxMessage(const QString &id, const QString &subject, const QString &noteText)
{
    try {
        const std::shared_ptr<Message> message = Messages::shared().Item(id);
        message->Subject = subject;
        message->SetNoteText(noteText);
        message->Update();
    } catch (const AppError &error) {
        if (IsGone(error))
            return InboxSave::Gone;
        MsgBox(QStringLiteral("Error Saving Message\r\n\r\n") + error.description(), MsgBoxStyle::Exclamation);
        return InboxSave::Failed;
    }
    return InboxSave::Saved;
}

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
        // Its caller tells the user of a message that has gone in words of its own.
        if (error.number() == MailErrorNumber::InvalidMessage)
            throw;
        MsgBox(QStringLiteral("There was an error saving this message\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, title);
        return false;
    }
}

QString SavedMessageID(const QString &id)
{
    return MailSession::shared().MAPIMessages1.SavedID(id);
}

bool fMAPIDeleteMessage(const QString &id)
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        // The last fetch may not hold this identifier; then the result is false without a box, and
        // Messages::Remove keeps its entry.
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
