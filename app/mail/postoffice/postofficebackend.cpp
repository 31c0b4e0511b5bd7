#include "mail/postoffice/postofficebackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/mime/outgoing.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/mailboxindex.h"
#include "platform/paths.h"

namespace {

// The Maildir's new/ and cur/ through the file system's change notifications: a delivery, a
// read flag, a save or a delete by any copy of the program renames or unlinks in one of them.
// On a network share the notifications see only this machine's changes; polling sees the rest.
class MaildirWatch : public InboxWatch
{
public:
    MaildirWatch(const QString &maildir, InboxWatchCalls calls)
        : m_maildir(maildir)
        , m_calls(std::move(calls))
    {
        const QStringList folders{maildir + QStringLiteral("/new"), maildir + QStringLiteral("/cur")};
        // Nothing under the post office is followed through a link, not even by a watch.
        for (const QString &folder : QStringList{maildir} + folders) {
            const QFileInfo info(folder);
            if (info.isSymLink() || !info.isDir())
                throw MailError(MailErrorNumber::Failure, QStringLiteral("The mailbox folder %1 cannot be watched").arg(folder));
        }
        if (!m_watcher.addPaths(folders).isEmpty())
            throw MailError(MailErrorNumber::Failure, QStringLiteral("The mailbox %1 cannot be watched").arg(maildir));
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher, [this] {
            // A folder that went away is no longer watched.
            if (m_watcher.directories().size() < 2) {
                if (!m_lost) {
                    m_lost = true;
                    m_calls.lost(QStringLiteral("A folder of the mailbox %1 has gone").arg(m_maildir));
                }
                return;
            }
            m_calls.changed();
        });
    }

private:
    QString m_maildir;
    InboxWatchCalls m_calls;
    QFileSystemWatcher m_watcher;
    bool m_lost = false;
};

} // namespace

PostOfficeBackend::PostOfficeBackend(PostOffice office, AddressEntry self)
    : m_office(std::move(office))
    , m_self(std::move(self))
    , m_inbox(m_office.mailbox(m_self.name))
{
    m_inbox.keepIndexIn(MailboxIndexPath(m_inbox.path()));
}

std::unique_ptr<MailBackend> PostOfficeBackend::open(const MailProfile &profile, const SecretBytes &)
{
    const QString root = profile.value(QStringLiteral("PostOffice"), DefaultPostOfficePath());
    const QString mailbox = profile.value(QStringLiteral("Mailbox"), DefaultMailbox());
    const QString displayName = profile.value(QStringLiteral("DisplayName"), AccountDisplayName());
    if (!PostOffice::IsValidMailboxName(mailbox))
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("\"%1\" is not a valid mailbox name: %2").arg(mailbox, PostOffice::MailboxNameRule()));
    // A post office the program makes is the user's alone, whatever the umask: one that an
    // office shares is set up for its group (2770) by its administrator.
    const QByteArray rootName = QFile::encodeName(root);
    if (!EnsureDirectory(QFileInfo(root).absolutePath())
        || (::mkdir(rootName.constData(), 0700) != 0 && errno != EEXIST))
        throw MailError(MailErrorNumber::LoginFailure, QStringLiteral("The post office %1 cannot be opened").arg(root));
    try {
        PostOffice office(root);
        AddressEntry self = office.addUser(mailbox, displayName);
        const Maildir inbox = office.mailbox(mailbox);
        inbox.ensure();
        inbox.removeStaleTemporaries();
        return std::make_unique<PostOfficeBackend>(std::move(office), std::move(self));
    } catch (const MailError &error) {
        throw MailError(MailErrorNumber::LoginFailure, error.description());
    }
}

std::unique_ptr<InboxWatch> PostOfficeBackend::watchInbox(InboxWatchCalls calls)
{
    return std::make_unique<MaildirWatch>(m_inbox.path(), std::move(calls));
}

QList<MessageHeader> PostOfficeBackend::fetch(const QString &messageClass)
{
    return m_inbox.fetch(messageClass);
}

QString PostOfficeBackend::readNoteText(const QString &id, bool markRead)
{
    QString text = NoteTextOf(m_inbox.read(id));
    if (!markRead)
        return text;
    try {
        m_inbox.markRead(id);
    } catch (const MailError &) {
        // The text was read; a flag that cannot be set (a read-only share) must not hide it.
    }
    return text;
}

void PostOfficeBackend::send(const OutgoingMessage &message)
{
    std::optional<QList<AddressEntry>> book;
    const OutgoingMail mail = ComposeOutgoing(message, m_self, QStringLiteral("postoffice"), [&](const MailRecipient &recipient) {
        if (!book)
            book = addressBook();
        if (recipient.address.isEmpty())
            return ResolveAgainst(*book, recipient.displayName);
        const QString mailbox = PostOffice::MailboxOfAddress(recipient.address);
        const auto known = std::find_if(book->begin(), book->end(), [&](const AddressEntry &e) { return e.name == mailbox; });
        if (known == book->end())
            throw MailError(MailErrorNumber::UnknownRecipient,
                            QStringLiteral("%1 has no mailbox in this post office").arg(recipient.address));
        return *known;
    });
    QStringList mailboxes;
    for (const AddressEntry &entry : mail.recipients) {
        if (!mailboxes.contains(entry.name))
            mailboxes.append(entry.name);
    }
    for (const QString &mailbox : mailboxes) {
        Maildir box = m_office.mailbox(mailbox);
        box.ensure();
        box.deliver(mail.text);
    }
}

QString PostOfficeBackend::save(const QString &id, const OutgoingMessage &message)
{
    // Only the subject and note text of the message are used, not its recipients or class. The old
    // identifier is gone afterwards; callers go on with the returned one.
    return m_inbox.replace(id, ReplaceSubjectAndNoteText(m_inbox.read(id), message.subject, message.noteText));
}

void PostOfficeBackend::remove(const QString &id)
{
    m_inbox.remove(id);
}

QList<AddressEntry> PostOfficeBackend::addressBook()
{
    return m_office.users();
}

AddressEntry PostOfficeBackend::resolve(const QString &name)
{
    const QList<AddressEntry> book = addressBook();
    // A sender who gave no name is known by the address, and a receipt goes back to it.
    const QString mailbox = PostOffice::MailboxOfAddress(name.trimmed());
    const auto known = std::find_if(book.begin(), book.end(), [&](const AddressEntry &entry) {
        return !mailbox.isEmpty() && entry.name == mailbox;
    });
    return known != book.end() ? *known : ResolveAgainst(book, name);
}
