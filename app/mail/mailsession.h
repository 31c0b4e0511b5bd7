#pragma once

#include "mail/mapi/mapimessages.h"
#include "mail/mapi/mapisession.h"

// The program's one mail session and the two message sets that work on it, from the first use
// to the end of the program. LogonMail signs the session on and hands its handle to both sets.
struct MailSession {
    MapiSession MAPISession1;
    // Phone messages: the fetched set that the inbox operations look messages up in, composing
    // and sending, the address book.
    MapiMessages MAPIMessages1;
    // Return receipts, so that fetching them leaves the phone messages' set as it was.
    MapiMessages MAPIMessages2;

    static MailSession &shared();
};

// Makes the message of the set's last fetch with exactly that identifier the current one;
// false when the fetch brought none. Never fetches.
bool SelectFetched(MapiMessages &set, const QString &id);
