/*
 * Asks each question with a modal dialog that lives for one call: fill it, run it, read the
 * answer. Cancel gives nullopt, which is not the same as an address book accepted with nothing
 * selected; that gives an empty list.
 */
#include "mail/ui/qtmailprompts.h"

#include <QApplication>

#include "mail/ui/addressbookdialog.h"
#include "mail/ui/logondialog.h"
#include "platform/secretstore.h"

std::optional<LogonChoice> QtMailPrompts::logon(const QList<MailProfile> &profiles, const QString &current,
                                                bool needsPassword, const QString &problem)
{
    LogonDialog dialog(QApplication::activeWindow());
    dialog.setProfiles(profiles, current);
    dialog.setPasswordNeeded(needsPassword);
    // The secret store is asked only when a password is needed.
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
