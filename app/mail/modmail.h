#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class Message;

// The mail link: the program's dealings with the mail system, all on the one mail session
// (mail/mailsession.h). Each procedure reports its own failures where its message says so.

// Signs the mail session on, with the logon dialog when the mail system needs one; false when
// the user cancelled (nothing shown) or the sign-on failed (after a "Mail Error" box).
bool LogonMail();
// Signs the session off; false when that failed. Shows nothing.
bool SignOffMail();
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

// Stores subject and note text in place of that message of the last fetch; false (after a box)
// when it is not there or cannot be saved.
bool fMAPISaveMessage(const QString &id, const QString &subject, const QString &noteText);
// Deletes that message of the last fetch from the mail system; false when the fetch did not
// bring it (nothing shown) or it cannot be deleted (after a box).
bool fMAPIDeleteMessage(const QString &id);
