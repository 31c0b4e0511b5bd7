#pragma once

#include <memory>

#include "mail/mapi/mailbackend.h"
#include "mail/postoffice/postoffice.h"

struct MailProfile;

// The embedded mail system: delivery is a file written into each recipient's Maildir.
class PostOfficeBackend : public MailBackend
{
public:
    PostOfficeBackend(PostOffice office, AddressEntry self);

    // Opens the post office of a profile; the user's first logon adds them to the address book.
    static std::unique_ptr<MailBackend> open(const MailProfile &profile, const SecretBytes &password);

    AddressEntry self() const override { return m_self; }
    QList<MessageHeader> fetch(const QString &messageClass) override;
    QString readNoteText(const QString &id, bool markRead) override;
    void send(const OutgoingMessage &message) override;
    QString save(const QString &id, const OutgoingMessage &message) override;
    void remove(const QString &id) override;
    QList<AddressEntry> addressBook() override;
    // A name, or the address of a mailbox of this post office.
    AddressEntry resolve(const QString &name) override;
    std::unique_ptr<InboxWatch> watchInbox(InboxWatchCalls calls) override;

private:
    PostOffice m_office;
    AddressEntry m_self;
    Maildir m_inbox;
};
