#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/profiles.h"

// What the user chose in the logon dialog.
struct LogonChoice {
    QString profile;
    QString password;
    QString displayName;
    bool rememberPassword = false;  // keep it in the desktop's secret store
};

// What the mail system asks the user: which profile to sign on with (and the password), and
// which recipients to take from the address book. The program installs its dialogs at start;
// tests install answers of their own.
class MailPrompts
{
public:
    virtual ~MailPrompts() = default;
    // No value when the user cancelled. problem: why the dialog is shown, or empty.
    virtual std::optional<LogonChoice> logon(const QList<MailProfile> &profiles, const QString &current,
                                             bool needsPassword, const QString &problem) = 0;
    // The entries chosen, or no value when the user cancelled. chosen: display names that
    // start selected.
    virtual std::optional<QList<AddressEntry>> addressBook(const QList<AddressEntry> &book,
                                                           const QStringList &chosen) = 0;
};

// Replaces the prompts and returns the ones replaced. Until some are installed nobody can be
// asked, and every question is answered as cancelled.
std::unique_ptr<MailPrompts> InstallMailPrompts(std::unique_ptr<MailPrompts> prompts);
MailPrompts &MailPromptsService();
