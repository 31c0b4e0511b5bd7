// Any bytes as the post office's address book, then a user added under a display name from the
// input: every entry read names a valid mailbox and no display name holds a control
// character; adding keeps every entry that was there and the new one reads back.
#include <QString>

#include <cstdint>

#include "fuzzsupport.h"
#include "mail/mapi/mailerror.h"
#include "mail/postoffice/postoffice.h"

namespace {

bool HasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

void CheckEntries(const QList<AddressEntry> &entries)
{
    for (const AddressEntry &entry : entries) {
        if (!PostOffice::IsValidMailboxName(entry.name))
            Broken("an address book entry with an invalid mailbox name");
        if (HasControl(entry.displayName) || entry.displayName.isEmpty())
            Broken("a display name that could forge a line or a header");
    }
}

const AddressEntry *Find(const QList<AddressEntry> &entries, const QString &name)
{
    for (const AddressEntry &entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString root = FuzzHome() + QStringLiteral("/postoffice");
    const QList<QByteArray> parts = SplitInput(data, size, 2);
    WriteFuzzFile(root + QStringLiteral("/users"), parts[0]);
    const PostOffice office(root);
    const QList<AddressEntry> before = office.users();
    CheckEntries(before);

    const QString mailbox = QStringLiteral("fuzz.user");
    AddressEntry added;
    try {
        added = office.addUser(mailbox, QString::fromUtf8(parts[1]));
    } catch (const MailError &) {
        return 0;
    }
    const QList<AddressEntry> after = office.users();
    CheckEntries(after);
    for (const AddressEntry &entry : before) {
        const AddressEntry *kept = Find(after, entry.name);
        if (!kept || kept->displayName != Find(before, entry.name)->displayName)
            Broken("adding a user lost or changed another entry");
    }
    const AddressEntry *found = Find(after, mailbox);
    if (!found || found->displayName != added.displayName)
        Broken("the added user does not read back");
    return 0;
}
