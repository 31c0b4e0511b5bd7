/*
 * Turns the remembered state of a Maildir into one block of bytes and back, and works out the path
 * it is kept under. Encoding puts a marker first, then a versioned stream of fields, then a digest
 * over both; decoding checks the digest before it parses a field, and gives nothing rather than
 * part of an index. Both sides must handle the same fields in the same order, so a change to one
 * needs the same change in the other and a new Version. Whether an index fits the mailbox as it is
 * now is left to the caller.
 */
#include "mail/postoffice/mailboxindex.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr char Magic[] = "RINGWELL-MAILDIR-INDEX\n";
// Without the terminating zero that sizeof counts, which does not go into the file.
constexpr qsizetype MagicSize = sizeof Magic - 1;
constexpr quint32 Version = 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
constexpr qsizetype DigestSize = 32;

enum Kind : quint8 { Ordinary = 0, WithClass = 1 };

QByteArray Digest(const char *data, qsizetype size)
{
    return QCryptographicHash::hash(QByteArrayView(data, size), QCryptographicHash::Sha256);
}

} // namespace

quint64 MailboxIndexNameHash(QByteArrayView id)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char c : id) {
        // Through unsigned char, since a negative char would be sign-extended and change the upper
        // bits of the hash too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

QByteArray EncodeMailboxIndex(const MailboxIndex &index)
{
    QByteArray bytes(Magic, MagicSize);
    {
        // The stream lives in a block of its own, so that it is finished before the digest is
        // taken and appended.
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(StreamVersion);
        out << Version << index.mailbox << index.device << index.inode << quint64(index.entries.size());
        for (const MailboxIndex::Entry &item : index.entries) {
            out << item.inode;
            if (!item.entry) {
                out << quint8(Ordinary) << item.name;
                continue;
            }
            const MaildirEntry &entry = *item.entry;
            const MessageHeader &header = entry.header;
            out << quint8(WithClass) << item.id << entry.modified << entry.size << entry.messageClass << header.subject
                << header.originatorName << header.originatorAddress << header.received.toSecsSinceEpoch();
        }
    }
    bytes += Digest(bytes.constData(), bytes.size());
    return bytes;
}

std::optional<MailboxIndex> DecodeMailboxIndex(const QByteArray &bytes)
{
    if (bytes.size() < MagicSize + DigestSize || !bytes.startsWith(QByteArrayView(Magic, MagicSize)))
        return std::nullopt;
    const qsizetype body = bytes.size() - DigestSize;
    if (Digest(bytes.constData(), body) != QByteArrayView(bytes.constData() + body, DigestSize))
        return std::nullopt;
    // Shares the caller's bytes instead of copying them; the stream on it must not outlive them.
    const QByteArray content = QByteArray::fromRawData(bytes.constData() + MagicSize, body - MagicSize);
    QDataStream in(content);
    in.setVersion(StreamVersion);
    quint32 version = 0;
    quint64 count = 0;
    MailboxIndex index;
    in >> version;
    if (version != Version)
        return std::nullopt;
    in >> index.mailbox >> index.device >> index.inode >> count;
    // Each entry takes at least 17 bytes: a count beyond that is not of this file.
    if (in.status() != QDataStream::Ok || count > quint64(content.size() / 17))
        return std::nullopt;
    // The 17 bytes are 8 for the inode, 1 for the kind and 8 for the name hash, so 1700 bytes of
    // content allow a count of 100 at most and this reserve stays in proportion.
    index.entries.reserve(count);
    for (quint64 i = 0; i < count; ++i) {
        MailboxIndex::Entry item;
        quint8 kind = 0;
        in >> item.inode >> kind;
        if (kind == Ordinary) {
            in >> item.name;
        } else if (kind == WithClass) {
            auto entry = std::make_shared<MaildirEntry>();
            qint64 received = 0;
            in >> item.id >> entry->modified >> entry->size >> entry->messageClass >> entry->header.subject >> entry->header.originatorName
                >> entry->header.originatorAddress >> received;
            entry->header.id = QString::fromUtf8(item.id);
            entry->header.messageClass = QString::fromUtf8(entry->messageClass);
            entry->header.received = QDateTime::fromSecsSinceEpoch(received, Qt::UTC);
            entry->received = received;
            item.entry = std::move(entry);
        } else {
            return std::nullopt;
        }
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        index.entries.push_back(std::move(item));
    }
    // Bytes left over mean that the count and the entries disagree.
    if (!in.atEnd())
        return std::nullopt;
    return index;
}

QString MailboxIndexPath(const QString &maildir)
{
    // Made absolute first, so that one mailbox has one index whatever the working directory is.
    const QByteArray where = QFileInfo(maildir).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Ringwell/maildir-")
        + QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".index");
}
