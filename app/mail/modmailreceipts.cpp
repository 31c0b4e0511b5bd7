// Return receipts: sent back when a phone message that asks for one is first opened, and matched
// to the sender's message log when they arrive. They travel on the receipt set, so that the
// phone message set stays as the last fetch left it.
#include <QHash>

#include "mail/mailsession.h"
#include "mail/mapi/mailerror.h"
#include "mail/modmail.h"
#include "phonemsg/followup.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"

namespace {

const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

// Tells whether a receipt's sender is one of the recipients of a logged message, as the address
// book resolves their names now. Names are resolved once per check.
class SenderCheck
{
public:
    explicit SenderCheck(MapiMessages &set) : m_set(set) {}

    void setSender(const QString &address) { m_sender = address; }

    bool operator()(const QStringList &recipients)
    {
        if (m_sender.isEmpty())
            return false;
        for (const QString &name : recipients) {
            if (addressOf(name).compare(m_sender, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

private:
    // Empty for a name that names no one, or more than one; other failures reach the check.
    QString addressOf(const QString &name)
    {
        const auto known = m_resolved.constFind(name);
        if (known != m_resolved.constEnd())
            return *known;
        QString address;
        m_set.Compose();
        m_set.SetRecipIndex(0);
        m_set.SetRecipDisplayName(name);
        try {
            m_set.ResolveName();
            address = m_set.RecipAddress();
        } catch (const MailError &error) {
            if (error.number() != MailErrorNumber::UnknownRecipient && error.number() != MailErrorNumber::AmbiguousRecipient)
                throw;
        }
        m_resolved.insert(name, address);
        return address;
    }

    MapiMessages &m_set;
    QString m_sender;
    QHash<QString, QString> m_resolved;
};

} // namespace

bool SendReturnReceipt(const QString &subject, const QString &recipients)
{
    MapiMessages &set = MailSession::shared().MAPIMessages2;
    try {
        set.Compose();
        AddRecipients(recipients, set, 1, true);
        set.SetMsgSubject(subject);
        set.SetMsgType(ReceiptClass);
        set.Send(false);
        return true;
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Sending Return Receipt Message\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, AppTitle());
        return false;
    }
}

void CheckReturnReceipts(const ReceiptLog &log)
{
    MapiMessages &set = MailSession::shared().MAPIMessages2;
    try {
        set.SetFetchMsgType(ReceiptClass);
        set.Fetch();
        SenderCheck senderWasRecipient(set);
        // The receipts dealt with go once their marks are in the file, so that a failure
        // leaves every receipt whose mark did not reach it for the next check.
        QList<int> dealtWith;
        for (int i = set.MsgCount() - 1; i >= 0; --i) {
            set.SetMsgIndex(i);
            const QString subject = set.MsgSubject();
            senderWasRecipient.setSender(set.MsgOrigAddress());
            if (log.acknowledge(subject, std::ref(senderWasRecipient)))
                dealtWith << i;
        }
        log.commit();
        // Downwards, so that deleting a receipt leaves the indices still to visit as they were.
        for (int i : dealtWith) {
            set.SetMsgIndex(i);
            set.Delete();
        }
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Checking for Return Receipts\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, QStringLiteral("Get Return Receipts Error"));
    }
}

bool SendFollowUpReceipt(const FollowUp &followUp, const QString &recipients)
{
    MapiMessages &set = MailSession::shared().MAPIMessages2;
    try {
        set.Compose();
        AddRecipients(recipients, set, 1, true);
        set.SetMsgSubject(followUp.logId);
        set.SetMsgNoteText(FollowUpBody(followUp));
        set.SetMsgType(QString::fromUtf16(FollowUpClass));
        set.Send(false);
        return true;
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Sending Follow-Up Receipt Message\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, AppTitle());
        return false;
    }
}

void CheckFollowUpReceipts(const FollowUpIntake &take)
{
    MapiMessages &set = MailSession::shared().MAPIMessages2;
    try {
        set.SetFetchMsgType(QString::fromUtf16(FollowUpClass));
        set.Fetch();
    } catch (const AppError &) {
        // The return receipt check, run just before on the same mailbox, has told of one that
        // cannot be read; the follow-ups wait for the next check.
        return;
    }
    try {
        SenderCheck senderWasRecipient(set);
        // Downwards, so that deleting one leaves the indices still to visit as they were. Each
        // goes once the log holds it, so a failure leaves the rest for the next check.
        for (int i = set.MsgCount() - 1; i >= 0; --i) {
            set.SetMsgIndex(i);
            senderWasRecipient.setSender(set.MsgOrigAddress());
            const std::optional<FollowUp> followUp = ReadFollowUp(set.MsgSubject(), set.PeekMsgNoteText());
            // A body this program cannot read is no evidence of anything, and goes unused.
            if (!followUp || take(*followUp, std::ref(senderWasRecipient))) {
                set.SetMsgIndex(i);
                set.Delete();
            }
        }
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Checking for Follow-Up Receipts\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, QStringLiteral("Get Follow-Up Receipts Error"));
    }
}
