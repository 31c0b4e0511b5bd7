/*
 * Answers who can be written to, from three sources: the vCard file, the senders collected from
 * message headers, and the account itself. entries() merges them afresh at each call, while
 * vCards() keeps the parsed file and reads it again when its time or size differs. resolve() looks
 * a typed name or address up in that merged list, and also uses the cached size to tell a missing
 * file from an unknown name.
 */
#include "mail/imap/imapaddressbook.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "mail/imap/imapaccount.h"
#include "mail/imap/vcard.h"
#include "mail/mapi/mailerror.h"

namespace {
constexpr qint64 LargestAddressBook = 16 * 1024 * 1024;
}

ImapAddressBook::ImapAddressBook(QString vCardPath, AddressEntry self)
    : m_path(std::move(vCardPath))
    , m_self(std::move(self))
{
}

void ImapAddressBook::collect(const MessageHeader &header)
{
    if (!LooksLikeMailAddress(header.originatorAddress))
        return;
    // The lower-case key gives one entry per address however it was spelled; a later message
    // replaces the name collected before.
    const QString key = header.originatorAddress.toLower();
    const QString name = header.originatorName.isEmpty() ? header.originatorAddress : header.originatorName;
    m_collected.insert(key, AddressEntry{header.originatorAddress, name, header.originatorAddress});
}

QList<AddressEntry> ImapAddressBook::vCards()
{
    if (m_path.isEmpty())
        return {};
    const QFileInfo info(m_path);
    if (!info.isFile()) {
        m_vCards.entries.clear();
        // A file that exists has a size of 0 or more, so -1 marks one that is missing; resolve()
        // goes by this.
        m_vCards.size = -1;
        return {};
    }
    if (info.lastModified() == m_vCards.modified && info.size() == m_vCards.size)
        return m_vCards.entries;
    QFile file(m_path);
    // Thrown before the cache is touched, so the next call tries the file again.
    if (info.size() > LargestAddressBook || !file.open(QIODevice::ReadOnly))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The address book %1 cannot be read").arg(m_path));
    // The read has the same limit as the check above, in case the file has grown in between.
    m_vCards.entries = ReadVCards(file.read(LargestAddressBook));
    m_vCards.modified = info.lastModified();
    m_vCards.size = info.size();
    return m_vCards.entries;
}

QList<AddressEntry> ImapAddressBook::entries()
{
    // The file's entries come first, so the name it gives an address wins over the one collected
    // from a message.
    QList<AddressEntry> book = vCards();
    const auto listed = [&book](const QString &address) {
        return std::any_of(book.begin(), book.end(),
                           [&](const AddressEntry &entry) { return entry.address.compare(address, Qt::CaseInsensitive) == 0; });
    };
    for (const AddressEntry &entry : std::as_const(m_collected)) {
        if (!listed(entry.address))
            book.append(entry);
    }
    if (!listed(m_self.address))
        book.append(m_self);
    return book;
}

AddressEntry ImapAddressBook::resolve(const QString &name)
{
    const QString wanted = name.trimmed();
    if (!LooksLikeMailAddress(wanted)) {
        // Has to run before the size is looked at in the handler below: entries() brings it up to
        // date through vCards().
        const QList<AddressEntry> book = entries();
        try {
            return ResolveAgainst(book, wanted);
        } catch (const MailError &error) {
            // A name missing from a book that is not there says nothing about the name: the
            // file has gone (a share not mounted, a file moved), which is what to set right.
            if (error.number() != MailErrorNumber::UnknownRecipient || m_path.isEmpty() || m_vCards.size >= 0)
                throw;
            throw MailError(MailErrorNumber::Failure,
                            QStringLiteral("The address book %1 is not there, so \"%2\" cannot be looked up").arg(m_path, wanted));
        }
    }
    for (const AddressEntry &entry : entries()) {
        if (entry.address.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // An address that is in no list is still usable, with itself as its display name.
    return AddressEntry{wanted, wanted, wanted};
}
