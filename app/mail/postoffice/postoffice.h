#pragma once

#include <QList>
#include <QString>

#include "mail/mapi/mailbackend.h"
#include "mail/postoffice/maildir.h"

// A folder shared by the users of an office: the address book "users" (mailbox name, TAB,
// display name, one line per user) and one Maildir per user, named after the mailbox.
class PostOffice
{
public:
    explicit PostOffice(QString root);

    QString root() const { return m_root; }

    // 1 to 64 of a-z 0-9 . _ -, not starting with ".": no name can lead out of the post office.
    static bool IsValidMailboxName(const QString &name);
    // The rule, as a person reads it.
    static QString MailboxNameRule();
    static QString AddressOf(const QString &mailbox);       // "mailbox@postoffice"
    static QString MailboxOfAddress(const QString &address);  // empty when it is not one of ours

    // The address book; lines that name no valid mailbox are left out. Throws MailError when
    // the folder or its "users" is missing, or "users" is a link or not a plain file.
    QList<AddressEntry> users() const;
    // Adds the user when the address book lacks the mailbox; gives the entry the book holds.
    AddressEntry addUser(const QString &mailbox, const QString &displayName) const;

    // The user's Maildir; throws MailError for a name that is not a valid mailbox name.
    Maildir mailbox(const QString &name) const;

private:
    QString usersPath() const;
    QByteArray readUsers(int root) const;
    QString m_root;
};
