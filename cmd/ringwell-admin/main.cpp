// The office administrator's command for a post office:
//
//   ringwell-admin add-user <post office folder> <mailbox> <display name>
//
// adds a colleague to the post office's address book before their first start, so that phone
// messages can be sent to them at once. The address book is changed as the program changes it
// (the same file rules and the same lock), so that copies running meanwhile lose nothing.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/postoffice/postoffice.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ringwell-admin add-user <post office folder> <mailbox> <display name>\n");
    return 2;
}

int Refuse(const QString &why)
{
    std::fprintf(stderr, "ringwell-admin: %s\n", qPrintable(why));
    return 1;
}

// What root makes in a folder that only its owner may use is root's, and the owner could no
// longer read the address book: such a post office is changed by its owner.
std::optional<QString> RootWouldLockOutTheOwner(const QString &folder)
{
    struct stat info{};
    if (::geteuid() != 0 || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid == 0
        || (info.st_mode & S_IWGRP))
        return std::nullopt;
    return QStringLiteral("%1 belongs to user %2 alone: run ringwell-admin as that user, or share the post office "
                          "with a group first")
        .arg(folder)
        .arg(info.st_uid);
}

int AddUser(const QStringList &arguments)
{
    if (arguments.size() < 3)
        return Usage();
    const QString folder = arguments[0];
    const QString mailbox = arguments[1].trimmed().toLower();
    const QString displayName = arguments.mid(2).join(QLatin1Char(' ')).trimmed();
    if (!PostOffice::IsValidMailboxName(mailbox))
        return Refuse(QStringLiteral("\"%1\" is not a mailbox name: %2").arg(arguments[1], PostOffice::MailboxNameRule()));
    // A share that is not mounted must not turn into a post office of its own.
    if (!QFileInfo(folder).isDir())
        return Refuse(QStringLiteral("there is no post office folder %1").arg(folder));
    if (const auto refusal = RootWouldLockOutTheOwner(folder))
        return Refuse(*refusal);
    try {
        const PostOffice office(folder);
        // A new post office has no address book yet: the first colleague added makes it.
        const QFileInfo book(folder + QStringLiteral("/users"));
        const QList<AddressEntry> listed = book.exists() || book.isSymLink() ? office.users() : QList<AddressEntry>();
        for (const AddressEntry &entry : listed) {
            if (entry.name == mailbox) {
                std::printf("%s is in the address book already, as %s\n", qPrintable(mailbox), qPrintable(entry.displayName));
                return 0;
            }
        }
        const AddressEntry added = office.addUser(mailbox, displayName);
        std::printf("%s added to the address book, as %s\n", qPrintable(added.name), qPrintable(added.displayName));
        return 0;
    } catch (const MailError &error) {
        return Refuse(error.description());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("add-user"))
        return AddUser(arguments.mid(1));
    return Usage();
}
