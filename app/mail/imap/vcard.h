#pragma once

#include <QByteArray>
#include <QList>

#include "mail/mapi/mailbackend.h"

// The entries of a vCard file (versions 2.1, 3.0 and 4.0): one per mail address of each card,
// under the card's formatted name (FN, else its name N, else the address).
QList<AddressEntry> ReadVCards(const QByteArray &text);
