/*
 * Puts the mail layer's questions to the user through Qt dialogs, behind one replaceable service
 * object. Each prompt builds its dialog, fills it, runs it modally and returns no value unless it
 * was accepted. The service is created on first use.
 */
#include "mail/mapi/mailprompts.h"

#include <QApplication>

#include "mail/mapi/addressbookdialog.h"
#include "mail/mapi/logondialog.h"
#include "platform/secretstore.h"

namespace {
std::unique_ptr<MailPrompts> &installed()
{
    static std::unique_ptr<MailPrompts> prompts = std::make_unique<QtMailPrompts>();
    return prompts;
}
}

std::optional<LogonChoice> QtMailPrompts::logon(const QList<MailProfile> &profiles, const QString &current,
                                                bool needsPassword, const QString &problem)
{
    LogonDialog dialog(QApplication::activeWindow());
    dialog.setProfiles(profiles, current);
    dialog.setPasswordNeeded(needsPassword);
    // The secret store is asked only when a password is needed at all.
    dialog.setRememberOffered(needsPassword && SecretStoreService().available());
    dialog.setProblem(problem);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<QList<AddressEntry>> QtMailPrompts::addressBook(const QList<AddressEntry> &book, const QStringList &chosen)
{
    AddressBookDialog dialog(QApplication::activeWindow());
    dialog.setAddressBook(book, chosen);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenEntries();
}

// The caller owns the prompts returned, and references taken earlier from MailPromptsService live
// only as long as those do. The new prompts must not be null, since the service dereferences them.
std::unique_ptr<MailPrompts> InstallMailPrompts(std::unique_ptr<MailPrompts> prompts)
{
    std::swap(installed(), prompts);
    return prompts;
}

MailPrompts &MailPromptsService()
{
    return *installed();
}
