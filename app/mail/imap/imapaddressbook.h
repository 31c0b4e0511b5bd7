#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include "mail/mapi/mailbackend.h"

// The address book of an IMAP profile: the vCard file that the profile names, read again
// whenever it changes, and the senders of the messages fetched so far, so that a receipt can
// reach a sender whom the file does not list. The account's own address is always in it.
class ImapAddressBook
{
public:
    ImapAddressBook(QString vCardPath, AddressEntry self);

    // Remembers the sender of a message.
    void collect(const MessageHeader &header);
    // Throws MailError when the file is there but cannot be read.
    QList<AddressEntry> entries();
    // The entry a typed name stands for; a mail address stands for itself.
    AddressEntry resolve(const QString &name);

private:
    QList<AddressEntry> vCards();

    QString m_path;
    AddressEntry m_self;
    QMap<QString, AddressEntry> m_collected;  // by address in lower case
    struct {
        QDateTime modified;
        qint64 size = -1;
        QList<AddressEntry> entries;
    } m_vCards;
};
