#pragma once

#include "mail/mapi/mailprompts.h"

// The mail system's questions as the program's dialogs: the logon dialog and the address book.
class QtMailPrompts : public MailPrompts
{
public:
    std::optional<LogonChoice> logon(const QList<MailProfile> &profiles, const QString &current,
                                     bool needsPassword, const QString &problem) override;
    std::optional<QList<AddressEntry>> addressBook(const QList<AddressEntry> &book,
                                                   const QStringList &chosen) override;
};
