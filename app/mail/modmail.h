#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class MapiMessages;
struct FollowUp;
class Message;

// The mail link: the program's dealings with the mail system, all on the one mail session
// (mail/mailsession.h). Each procedure reports its own failures where its message says so.

// Signs the mail session on, with the logon dialog when the mail system needs one; false when
// the user cancelled (nothing shown) or the sign-on failed (after a "Mail Error" box).
bool LogonMail();
// Signs the session off; false when that failed. Shows nothing.
bool SignOffMail();
// The signed-on user's name as the address book gives it; empty when not signed on.
QString SignedOnName();
// When the ForceDelivery setting is on, has the mail system download waiting mail, on a short
// session of its own. uiParent: the window that owns a logon dialog, 0 for none.
void ForceDelivery(std::uintptr_t uiParent);

// What a fetch of the inbox's phone messages found.
struct InboxFetch {
    int unread = 0;     // how many of them are unread
    bool kept = false;  // they were the collection's messages as it held them: it was left as it was
};
// Fetches the inbox's phone messages into MAPIMessages1 and rebuilds Messages from them. Throws
// AppError when the fetch fails (Messages stays as it was) or when a fetched message cannot be
// added (Messages keeps those added before it).
InboxFetch RebuildMessages();
void CountInboxMessages(int &total, int &unread);
// Throws MessageError when the last fetch brought no message with that identifier.
std::shared_ptr<Message> FindInboxMessage(const QString &id);
// The note text of that message of the last fetch, or the empty text when the fetch did not
// bring it. Marks the message read in the mail system.
QString GetNoteText(const QString &id);
// The same, leaving the message's read flag in the mail system as it is.
QString PeekNoteText(const QString &id);

// Stores subject and note text in place of that message of the last fetch; false (after a box)
// when the fetch did not bring it or it cannot be saved. Throws MailError InvalidMessage, with
// nothing shown, when the mailbox no longer holds it.
bool fMAPISaveMessage(const QString &id, const QString &subject, const QString &noteText);
// The identifier that message of the last fetch has after it was saved back: the mail store may
// give a saved message a new one. The identifier itself when the message was not saved.
QString SavedMessageID(const QString &id);
// Deletes that message of the last fetch from the mail system; false when the fetch did not
// bring it (nothing shown) or it cannot be deleted (after a box).
bool fMAPIDeleteMessage(const QString &id);

// What saving a message back came to. Saved also when the store refused it: fMAPISaveMessage
// told why. Failed after a box of its own. Gone, with nothing shown, when the message is no
// longer in the mailbox (deleted by another copy, or by someone sharing the mailbox).
enum class InboxSave { Saved, Failed, Gone };
// Writes subject and note text into the collection's message with that identifier and stores
// them in the mail system.
InboxSave SaveInboxMessage(const QString &id, const QString &subject, const QString &noteText);

// Sends a phone message to the names of a ";"-separated list; false (after a box) when a name
// cannot be resolved or the mail system does not take the message.
bool SendPhoneMessage(const QString &recipients, const QString &subject, const QString &noteText);
// Adds each name of a ";"-separated list, without the blanks around it, as a recipient of that
// type after the recipients the set's composed message already has; resolve: look each name up
// in the address book. Throws AppError on a failure.
void AddRecipients(QString list, MapiMessages &set, int type, bool resolve);
// The names the user chose in the mail system's address book; false, names unchanged, when
// none was chosen or the book could not be shown.
bool PickFromAddressBook(QStringList &names);

// Sends a return receipt for a phone message: subject the sender's log ID, to the sender named
// by recipients; false (after a box) when it cannot be sent.
bool SendReturnReceipt(const QString &subject, const QString &recipients);
// How a check of the receipts reaches the message log. `acknowledge` marks the record a
// receipt's subject numbers, given whether the receipt's sender was among the recipients the
// record lists, and is true when the receipt has been dealt with and may go; `commit` writes the
// marks made, before any receipt goes. Either may throw AppError.
struct ReceiptLog {
    using SenderWasRecipient = std::function<bool(const QStringList &recipients)>;
    std::function<bool(const QString &recordNumber, const SenderWasRecipient &senderWasRecipient)> acknowledge;
    std::function<void()> commit;
};
// Takes the receipts in the inbox, marks the log records they acknowledge and deletes those dealt
// with; a failure is told in a box and the rest wait for the next check.
void CheckReturnReceipts(const ReceiptLog &log);

// Sends a follow-up receipt for a phone message to its sender, named by recipients; false (after
// a box) when it cannot be sent.
bool SendFollowUpReceipt(const FollowUp &followUp, const QString &recipients);
// Takes a follow-up receipt into the log, given whether its sender was among the names a logged
// message went to; true when it has been dealt with and may go, false to keep it for later.
using FollowUpIntake = std::function<bool(const FollowUp &followUp,
                                          const std::function<bool(const QStringList &recipients)> &senderWasRecipient)>;
// Hands each follow-up receipt of the inbox to take, and deletes those dealt with and those that
// are no follow-up at all; a failure is told in a box and the rest wait for the next check. Run
// after CheckReturnReceipts, which tells of a mailbox that cannot be read: this says nothing more.
void CheckFollowUpReceipts(const FollowUpIntake &take);
