/*
 * Reads and extends the address book in a shared folder, and turns mailbox names into addresses
 * and Maildir paths. The object keeps only the root path: users and addUser open the folder
 * afresh, so they see what other copies of the program wrote. Both read through readUsers and
 * ParseUsers. addUser alone writes: it takes a lock, reads the book again and renames a new one
 * into place, so readers need no lock. Failures found here are thrown as MailError.
 */
#include "mail/postoffice/postoffice.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/sharedfolder.h"

namespace {

const QString Domain = QStringLiteral("postoffice");
constexpr char UsersFile[] = "users";
constexpr char UsersLock[] = "users.lock";
// More than any office's address book.
constexpr qint64 UsersLimit = 16 * 1024 * 1024;

[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}

// "sales", TAB, "Sales Desk" gives that display name; a line "sales" alone shows as "sales". The
// empty piece after the last newline fails the name check and drops out. Duplicates are kept, in
// file order.
QList<AddressEntry> ParseUsers(const QByteArray &text)
{
    QList<AddressEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        const QString name = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        if (!PostOffice::IsValidMailboxName(name))
            continue;
        QString displayName = tab < 0 ? QString() : CleanDisplayName(QString::fromUtf8(line.mid(tab + 1)));
        if (displayName.isEmpty())
            displayName = name;
        entries.append(AddressEntry{name, displayName, PostOffice::AddressOf(name)});
    }
    return entries;
}

// The comparison is exact, and the first of several lines for one mailbox wins.
std::optional<AddressEntry> Find(const QList<AddressEntry> &entries, const QString &mailbox)
{
    for (const AddressEntry &entry : entries) {
        if (entry.name == mailbox)
            return entry;
    }
    return std::nullopt;
}

} // namespace

PostOffice::PostOffice(QString root)
    : m_root(std::move(root))
{
}

bool PostOffice::IsValidMailboxName(const QString &name)
{
    // \z, unlike $, does not match before a final newline, so no accepted name can split a line of
    // the book.
    static const QRegularExpression valid(QStringLiteral("\\A[a-z0-9_-][a-z0-9._-]{0,63}\\z"));
    return valid.match(name).hasMatch();
}

QString PostOffice::MailboxNameRule()
{
    return QStringLiteral("use 1 to 64 of a-z, 0-9, \".\", \"_\" and \"-\", not starting with \".\"");
}

QString PostOffice::AddressOf(const QString &mailbox)
{
    return mailbox + QLatin1Char('@') + Domain;
}

QString PostOffice::MailboxOfAddress(const QString &address)
{
    // Splits at the last "@": "a@b@postoffice" leaves "a@b", which the name rule refuses. Only the
    // domain ignores case, so "Sales@postoffice" gives an empty string.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || address.mid(at + 1).compare(Domain, Qt::CaseInsensitive) != 0)
        return {};
    const QString mailbox = address.left(at);
    return IsValidMailboxName(mailbox) ? mailbox : QString();
}

QString PostOffice::usersPath() const
{
    return m_root + QLatin1Char('/') + QLatin1String(UsersFile);
}

QByteArray PostOffice::readUsers(int root) const
{
    const Fd file = OpenPlainFile(root, UsersFile, QStringLiteral("The address book %1").arg(usersPath()));
    QByteArray text;
    // An invalid descriptor yields empty text here, which lets addUser start the first book.
    if (file.isValid() && !ReadAll(file.get(), UsersLimit, text))
        Fail(QStringLiteral("The address book %1 cannot be read").arg(usersPath()));
    return text;
}

QList<AddressEntry> PostOffice::users() const
{
    // Every user's first logon writes the book, so a post office without one has gone from
    // under the program (a share not mounted, a folder moved): no name can be looked up there.
    const Fd root(::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isValid())
        Fail(errno == ENOENT ? QStringLiteral("The post office folder %1 is not there").arg(m_root)
                             : QStringLiteral("The post office folder %1 cannot be opened").arg(m_root));
    struct stat book{};
    // Without this check a missing book would read as an empty list. A link counts as present
    // here, even a dangling one.
    if (::fstatat(root.get(), UsersFile, &book, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        Fail(QStringLiteral("The post office folder %1 holds no address book: it is not the post office, "
                            "or the share it is on is not mounted").arg(m_root));
    return ParseUsers(readUsers(root.get()));
}

AddressEntry PostOffice::addUser(const QString &mailbox, const QString &displayName) const
{
    if (!IsValidMailboxName(mailbox))
        Fail(QStringLiteral("\"%1\" is not a valid mailbox name").arg(mailbox));
    const Fd root = OpenRoot(m_root);
    // A user already in the book needs neither lock nor write, and the display name passed in is
    // ignored.
    if (const auto found = Find(ParseUsers(readUsers(root.get())), mailbox))
        return *found;

    const SharedModes modes = ModesUnder(root.get());
    const FolderLock lock(root.get(), UsersLock, modes, 5000);
    if (!lock.isLocked())
        Fail(QStringLiteral("The address book of the post office is locked"));
    // Another copy may have added users before the lock was taken; writing back the earlier text
    // would lose their lines.
    QByteArray text = readUsers(root.get());
    if (const auto found = Find(ParseUsers(text), mailbox))
        return *found;

    // Otherwise the new entry would run on from an unfinished last line and be read as part of its
    // display name.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    const QString cleaned = CleanDisplayName(displayName);
    const QString name = cleaned.isEmpty() ? mailbox : cleaned;
    text += mailbox.toUtf8() + '\t' + name.toUtf8() + '\n';
    // Written beside it and renamed over it: a reader sees the old book or the new one.
    const QByteArray temporary = QByteArray(UsersFile) + ".new";
    ::unlinkat(root.get(), temporary.constData(), 0);
    Fd file = CreateFile(root.get(), temporary.constData(), modes);
    const bool written = file.isValid() && WriteAll(file.get(), text) && ::fsync(file.get()) == 0;
    // The close comes before the test of written, so it also happens after a failed write, and
    // release keeps the Fd from closing the descriptor twice. The rename is reached only when all
    // before it succeeded; until then the old book stays.
    if (!file.isValid() || ::close(file.release()) != 0 || !written
        || ::renameat(root.get(), temporary.constData(), root.get(), UsersFile) != 0) {
        ::unlinkat(root.get(), temporary.constData(), 0);
        Fail(QStringLiteral("The address book of the post office cannot be written"));
    }
    return AddressEntry{mailbox, name, AddressOf(mailbox)};
}

Maildir PostOffice::mailbox(const QString &name) const
{
    if (!IsValidMailboxName(name))
        Fail(QStringLiteral("\"%1\" is not a valid mailbox name").arg(name));
    // Only builds the path; whether the address book lists the mailbox is not checked.
    return Maildir(m_root + QLatin1Char('/') + name);
}
