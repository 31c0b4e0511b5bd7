#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "mail/mapi/mailbackend.h"

// A message with a class (a phone message, a receipt) as a Maildir remembers it by file.
struct MaildirEntry {
    qint64 modified = 0;  // the file's modification time, in nanoseconds
    qint64 size = 0;
    QByteArray messageClass;  // trimmed, as the file has it
    MessageHeader header;     // the read flag comes from the file name
    qint64 received = 0;      // header.received in seconds since the epoch, to sort by
};

// What a start of the program needs of a Maildir, kept between runs in a file of the user's own
// so that a start reads only the files that changed. It is a cache: every start still lists
// the folders, and an entry counts only for a file with the same inode and identifier (and, for
// a message with a class, the same modification time and size). A file that cannot be read or
// does not belong to the mailbox is as good as none.
//
// The file: "RINGWELL-MAILDIR-INDEX\n", then in QDataStream form (Qt 6.4, big-endian) the
// format version, the mailbox folder's absolute path, device and inode, the number of entries
// and for each its inode and a kind byte, then for ordinary mail (0) the hash of its identifier,
// for a message with a class (1) its identifier, its file's modification time and size, its
// class, subject, sender name and address and received time; last the SHA-256 of everything
// before it.
struct MailboxIndex {
    struct Entry {
        quint64 inode = 0;
        QByteArray id;      // empty for ordinary mail, which has
        quint64 name = 0;   // MailboxIndexNameHash of its identifier instead
        std::shared_ptr<const MaildirEntry> entry;  // none for ordinary mail
    };
    QByteArray mailbox;  // the mailbox folder's absolute path
    quint64 device = 0;  // and its device and inode
    quint64 inode = 0;
    std::vector<Entry> entries;
};

// A 64-bit hash of a message identifier (FNV-1a), the same in every run.
quint64 MailboxIndexNameHash(QByteArrayView id);

QByteArray EncodeMailboxIndex(const MailboxIndex &index);
// Empty for bytes that are not a whole index of this format.
std::optional<MailboxIndex> DecodeMailboxIndex(const QByteArray &bytes);
// Where the index of the Maildir at that path is kept: $XDG_CACHE_HOME/Ringwell/maildir-<hash>.index.
QString MailboxIndexPath(const QString &maildir);
// Larger than the index of any mailbox a program of this kind can show.
constexpr qint64 MailboxIndexLimit = 512LL * 1024 * 1024;
