#pragma once

#include <QString>

// The slip the clerk fills in and the recipient finds, in the round-trip tests.
namespace RoundTripSlip {
inline const QString ClerkMailbox = QStringLiteral("ann");
inline const QString Clerk = QStringLiteral("Ann Lee");
inline const QString Recipient = QStringLiteral("Bob Roe");
inline const QString Caller = QStringLiteral("Dana Ruiz");
inline const QString Company = QStringLiteral("Acme Tool Supply");
inline const QString Phone = QStringLiteral("555-0142");
inline const QString NoteLine1 = QStringLiteral("Needs the quote");
inline const QString NoteLine2 = QStringLiteral("before Friday.");
inline const QString Note = NoteLine1 + QStringLiteral("\r\n") + NoteLine2;
} // namespace RoundTripSlip
