#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <optional>
#include <vector>
#include <ctime>
#include <sys/types.h>

#include "mail/mapi/mailbackend.h"
#include "mail/postoffice/mailboxindex.h"

class Fd;

// One user's Maildir (tmp/, new/, cur/) in a post office folder. Every change is one rename or
// unlink, so that several copies of the program can share it and a reader never sees half a
// message. A message's identifier is its unique name, the file name before ":2,"; the read flag
// is "S". The folders are opened without following links, and what is made takes its modes
// from the post office folder (sharedfolder.h).
class Maildir
{
public:
    explicit Maildir(QString path);
    ~Maildir();
    Maildir(Maildir &&) = default;
    Maildir &operator=(Maildir &&) = default;

    // Keeps what a fetch learnt of the mailbox in that file (mailboxindex.h) and starts from it,
    // so that a start reads the folders' names and only the files that changed.
    void keepIndexIn(const QString &file);

    QString path() const { return m_path; }
    // Makes the mailbox folder and its tmp/, new/ and cur/ when missing; throws MailError when
    // that fails or one of them is a link.
    void ensure() const;

    // Removes what writers killed half-way left in tmp/: plain files neither read nor changed
    // for 36 hours, as Maildir readers do. A file being written now is never that old.
    void removeStaleTemporaries() const;

    // Writes the message into tmp/ and renames it into new/; returns its identifier.
    QString deliver(const QByteArray &message) const;

    // The messages of that class (every message for an empty class), oldest first. The header
    // fields of messages with a class are remembered by file, so a repeated fetch reads only
    // what changed, whichever class it asks for; ordinary mail is read again for an empty class.
    QList<MessageHeader> fetch(const QString &messageClass);

    QByteArray read(const QString &id);
    void markRead(const QString &id);
    // Stores the new text in place of the stored message: a new file under a new identifier
    // (message files are never changed: Dovecot caches them by name and size), with the stored
    // message's flags and received date-time; the old file goes. Returns the new identifier.
    QString replace(const QString &id, const QByteArray &message);
    void remove(const QString &id);

    // A unique name as Maildir makes them: delivery time first (now, or the time given since
    // the epoch), then what makes it unique.
    static QString UniqueName(qint64 seconds = -1, qint64 microseconds = 0);
    static bool IsValidId(const QString &id);

private:
    // The mailbox folder and its subfolders, open for one operation.
    struct Folders;
    struct Located {
        bool inCur = false;
        QString fileName;
    };

    // What is known of a message with a class, by its file's inode.
    struct Known {
        QByteArray id;
        quint64 generation = 0;  // the last fetch that listed it
        std::shared_ptr<const MaildirEntry> entry;
    };
    // Of ordinary mail (no class) only a hash of its identifier, by inode: enough to know the
    // file is the one read before.
    struct Ordinary {
        quint64 name = 0;  // MailboxIndexNameHash of the identifier
        quint64 generation = 0;
    };
    // A message with a class, as one listing of its folder found it.
    struct Listed {
        QByteArray fileName;
        bool inCur = false;
        bool read = false;
        std::shared_ptr<const MaildirEntry> entry;
    };


    struct FolderState {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modified = 0;
        bool operator==(const FolderState &) const = default;
    };
    // The last listing of one folder, kept while the folder's time stays as it was. It serves
    // every message class.
    struct FolderListing {
        bool usable = false;
        FolderState state;
        std::vector<Listed> messages;
    };

    Folders openFolders(bool make = false) const;
    // Writes the message into tmp/ under that name, then renames it to target in new/ or cur/:
    // a reader sees the whole message or none. Throws MailError, with failure when it cannot be
    // put in place. The file takes the modification time given, if one is.
    void writeAndRename(const Folders &folders, const QString &name, bool intoCur, const QString &target,
                        const QByteArray &message, const timespec *modified, const QString &failure) const;
    static FolderState folderState(int folder);
    // Brings both listings up to date; whether either was listed again.
    bool refresh(const Folders &folders);
    void listFolder(const Folders &folders, int index);
    // The messages of both listings, each once, oldest first, with where their files are.
    void merge();
    QList<MessageHeader> ordinaryMail(const Folders &folders) const;
    void forget(const QString &id);
    Located locate(const Folders &folders, const QString &id);
    // The files of the message: new/<id> and every cur/<id>:2,...
    QList<Located> filesOf(const Folders &folders, const QString &id) const;
    bool isFile(const Folders &folders, const Located &place) const;
    void loadIndex();
    void saveIndex();

    QString m_path;
    QString m_indexPath;
    bool m_indexLoaded = false;
    bool m_indexDirty = false;
    qint64 m_indexSaved = 0;  // when, in seconds of the monotonic clock
    // By inode: a message renamed to change its flags keeps its inode, a message saved in place
    // is a new file with a new one.
    std::unordered_map<quint64, Known> m_known;
    QHash<quint64, Ordinary> m_ordinary;
    quint64 m_generation = 0;
    std::array<FolderListing, 2> m_listings;  // new/, cur/
    std::vector<Listed> m_merged;
    QHash<QString, std::size_t> m_where;  // by identifier, where in m_merged
    QHash<QByteArray, QList<MessageHeader>> m_byClass;  // what fetch gave since the last merge
};
