#pragma once

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <sys/types.h>

// The file rules of a post office that several users share. Folders and files made under its
// root take their group and permissions from the root, whatever the user's umask (as Dovecot
// does with its mail root), and are never writable by others; no symbolic link and no file
// that is not a plain one is followed anywhere under the root, so that a member of the office
// cannot lead another member's copy of the program to files outside it.

// Owns one file descriptor.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd;
};

struct SharedModes {
    mode_t folder = 0700;
    mode_t file = 0600;
    gid_t group = gid_t(-1);
};

// The modes for what is made under the root folder open at rootFd.
SharedModes ModesUnder(int rootFd);

// The root folder itself (the administrator's choice: a link is fine there). Throws MailError.
Fd OpenRoot(const QString &path);
// A folder inside an open one; throws MailError (shown names it: "The mailbox /x/bob") when it
// is missing, a link or not a folder.
Fd OpenFolder(int parent, const char *name, const QString &shown);
// Makes the folder when it is missing (with the modes given) and opens it as OpenFolder does.
Fd MakeFolder(int parent, const char *name, const SharedModes &modes, const QString &shown);
// A new file (it must not exist) with the modes given, for writing; invalid when it cannot be made.
Fd CreateFile(int folder, const char *name, const SharedModes &modes);
// A plain file, for reading; invalid when it is missing. Throws MailError when it is a link or
// not a plain file (a pipe would make the reader wait for ever).
Fd OpenPlainFile(int folder, const char *name, const QString &shown);

// A listing of the open folder from its start (a descriptor of its own: a copy of the folder's
// would share its place in the listing); null when it cannot be listed.
DIR *ListFolder(int folder);

bool WriteAll(int fd, const QByteArray &bytes);
// Up to limit bytes of the file; false when it cannot be read.
bool ReadAll(int fd, qint64 limit, QByteArray &bytes);

// An exclusive lock on a lock file of the folder, held while the object lives.
class FolderLock
{
public:
    // Waits up to timeoutMs for the lock; isLocked() says whether it was had.
    FolderLock(int folder, const char *name, const SharedModes &modes, int timeoutMs);
    bool isLocked() const { return m_locked; }

private:
    Fd m_fd;
    bool m_locked = false;
};
