#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include "mail/mapi/mailbackend.h"

// A message made ready to go: its text, and its recipients as the mail system resolved them,
// in the order given.
struct OutgoingMail {
    QByteArray text;
    QList<AddressEntry> recipients;
};

// Builds a message from the sender to every recipient as resolve gives it, dated now, with a
// new Message-ID in idDomain. Throws MailError: 32014 for a message without recipients, and
// whatever resolve throws.
OutgoingMail ComposeOutgoing(const OutgoingMessage &message, const AddressEntry &from, const QString &idDomain,
                             const std::function<AddressEntry(const MailRecipient &)> &resolve);
