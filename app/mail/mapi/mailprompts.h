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

// The mail system's own dialogs. The program shows Qt's; tests install answers of their own.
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

class QtMailPrompts : public MailPrompts
{
public:
    std::optional<LogonChoice> logon(const QList<MailProfile> &profiles, const QString &current,
                                     bool needsPassword, const QString &problem) override;
    std::optional<QList<AddressEntry>> addressBook(const QList<AddressEntry> &book,
                                                   const QStringList &chosen) override;
};

// Replaces the prompts and returns the ones replaced.
std::unique_ptr<MailPrompts> InstallMailPrompts(std::unique_ptr<MailPrompts> prompts);
MailPrompts &MailPromptsService();
