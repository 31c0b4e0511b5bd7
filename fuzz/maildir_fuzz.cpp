// Any file name and bytes as a message in a mailbox, in new/ or cur/: a fetch lists it with the
// subject, sender and class a scan of the whole header block finds, however long the block
// (the fetch reads 4 KB first and more only when needed), and reading, flagging and removing
// it never fail other than with a mail error.
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "fuzzsupport.h"
#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/maildir.h"

namespace {

// Longer header blocks are not mail; the fetch stops reading there.
constexpr qsizetype HeaderLimit = 1024 * 1024;

// Empties the mailbox's folders by the bytes of the names: a name that is no valid UTF-8 has
// no QString form to remove it by.
void EmptyMailbox(const QString &path)
{
    for (const char *folder : {"/new", "/cur", "/tmp"}) {
        DIR *entries = ::opendir((QFile::encodeName(path) + folder).constData());
        if (!entries)
            continue;
        while (const dirent *entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
        ::closedir(entries);
    }
}

bool UsableFileName(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 200 && !name.contains('/') && !name.startsWith('.');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = FuzzHome() + QStringLiteral("/mailbox");
    const QList<QByteArray> parts = SplitInput(data, size, 2);
    const QByteArray name = parts[0].startsWith('~') ? parts[0].mid(1) : parts[0];
    const QString folder = parts[0].startsWith('~') ? QStringLiteral("/cur/") : QStringLiteral("/new/");
    if (!UsableFileName(name))
        return 0;
    Maildir mailbox(path);
    mailbox.ensure();
    EmptyMailbox(path);
    // The name as bytes: a name that is no valid UTF-8 must not become another name.
    const QByteArray file = QFile::encodeName(path + folder) + name;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, parts[1].constData(), size_t(parts[1].size())) != parts[1].size())
        Broken("the message file cannot be written");
    ::close(fd);

    const HeaderScan scan = ScanHeaders(parts[1].constData(), qMin(parts[1].size(), HeaderLimit));
    const QString id = QString::fromUtf8(name.left(name.indexOf(':') < 0 ? name.size() : name.indexOf(':')));
    const QList<MessageHeader> listed = mailbox.fetch(QString());
    if (listed.size() != 1 || listed[0].id != id)
        Broken("the message is not listed once under its name");
    const MessageHeader &header = listed[0];
    if (header.subject != DecodeHeaderText(scan.subject))
        Broken("the fetch found another subject than the whole header block holds");
    const MimeAddress from = DecodeMailbox(scan.from);
    if (header.originatorAddress != from.address)
        Broken("the fetch found another sender than the whole header block holds");
    // A class is asked for as text: one that is no valid UTF-8 cannot be named.
    const QByteArray messageClass = scan.messageClass.trimmed();
    const QString classText = QString::fromUtf8(messageClass);
    if (!messageClass.isEmpty() && classText.toUtf8() == messageClass && mailbox.fetch(classText).size() != 1)
        Broken("the message is not found by its own class");

    try {
        (void)mailbox.read(header.id);
        mailbox.markRead(header.id);
        if (mailbox.fetch(QString()).value(0).read != true)
            Broken("a message marked read does not list as read");
        mailbox.remove(header.id);
        if (!mailbox.fetch(QString()).isEmpty())
            Broken("a removed message is still listed");
    } catch (const MailError &) {
    }
    return 0;
}
