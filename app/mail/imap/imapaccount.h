#pragma once

#include <QString>

#include "mail/imap/imapconnection.h"

struct MailProfile;

// What a profile of kind imap says: the two servers, the account and the address book.
struct ImapAccount {
    ServerEndpoint imap;
    ServerEndpoint smtp;
    QString user;
    QString address;
    QString displayName;
    QString addressBookPath;
    int timeoutMs = 30000;

    // Throws MailError (logon failure) for a profile that lacks what is needed or holds a
    // value that cannot be used.
    static ImapAccount FromProfile(const MailProfile &profile);
};
