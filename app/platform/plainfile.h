#pragma once

#include <QByteArray>
#include <QString>

// Files of the program's own that another user, a link or a full disk must not spoil: a file is
// read only when it is a plain one and of bounded size, and written whole or not at all (a new
// file beside it, synced, renamed over it), never through a link.

// Who may read and write a file that is written.
enum class FileAccess {
    // The user alone (0600), whatever the umask and whatever the file had before.
    UserOnly,
    // A file replaced keeps its permissions (never writable by others) and its group; a new
    // one is the user's alone, or also its group's where the folder lets its group write.
    AsFolder,
};

// The permissions of a new file of the program's that its folder's group may share: the
// group's too (0660) where the folder lets its group write (its group then comes from a setgid
// folder), the user's alone (0600) anywhere else; the umask has no say in them.
unsigned NewFileMode(unsigned folderMode);

// Writes the bytes as the file's whole new content. The folders on the way may be links;
// the file itself must be a plain file or missing: a link, a folder or a device in its place
// is left as it is and refused. False when nothing was written; the file is then as it was,
// and error (when given) says why in plain words.
bool WritePlainFile(const QString &path, const QByteArray &bytes, FileAccess access, QString *error = nullptr);

// Removes the file; a missing one counts as removed. A link or anything that is not a plain
// file is left as it is and refused.
bool RemovePlainFile(const QString &path, QString *error = nullptr);

struct PlainFileRead {
    enum Status {
        Read,
        Missing,
        Refused,  // not a plain file, larger than the limit, or it could not be read
    };
    Status status = Missing;
    QByteArray bytes;
    QString error;
};
// The whole file, of at most limit bytes. It is opened without waiting, so a pipe cannot hold
// the program up, and must be a plain file (through a link or not).
PlainFileRead ReadPlainFile(const QString &path, qint64 limit);

// An exclusive lock on a lock file, held while the object lives and gone with the process that
// holds it, however it ends: a copy killed while holding it blocks no other. The lock file is
// the user's alone and stays in place.
class PlainFileLock
{
public:
    // Waits up to timeoutMs for the lock; isLocked() says whether it was had.
    PlainFileLock(const QString &path, int timeoutMs);
    ~PlainFileLock();
    PlainFileLock(const PlainFileLock &) = delete;
    PlainFileLock &operator=(const PlainFileLock &) = delete;

    bool isLocked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
