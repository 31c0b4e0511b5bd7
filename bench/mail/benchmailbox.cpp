/*
 * Builds a Maildir on disk from made-up messages that differ between runs only in their dates and
 * file names. Make creates the folders, writes one file per index with the bytes that Sample
 * returns, and sets the folders' times last, since every file written moves them. The index alone
 * decides a message's sender, kind, length and read state.
 */
#include "benchmailbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include "mail/mime/mimemessage.h"
#include "mail/postoffice/maildir.h"
#include "phonemsg/notetext.h"

namespace BenchMailbox {

QByteArray Sample(int i, bool phone)
{
    MimeFields fields;
    fields.from = MimeAddress{QStringLiteral("Sender %1").arg(i % 37), QStringLiteral("s%1@postoffice").arg(i % 37)};
    fields.to = {MimeAddress{QStringLiteral("Bob Roe"), QStringLiteral("bob@postoffice")}};
    fields.date = QDateTime::currentDateTime();
    fields.messageId = QStringLiteral("bench%1@postoffice").arg(i);
    if (phone) {
        // The number is padded to four digits: message 20 gets 555-0020.
        fields.subject = QStringLiteral("PHONE: Caller %1\t555-%2").arg(i).arg(i % 10000, 4, 10, QLatin1Char('0'));
        fields.noteText = QStringLiteral("To: Bob Roe\r\nCaller: Caller %1\r\n").arg(i) + QString(400, QLatin1Char('n'));
        fields.messageClass = QString::fromUtf16(PhoneMessageClass);
    } else {
        fields.subject = QStringLiteral("Ordinary mail %1").arg(i);
        fields.noteText = QString(2000 + (i % 7) * 300, QLatin1Char('m'));
    }
    return BuildMimeMessage(fields);
}

void Make(const QString &path)
{
    // The post office above the mailbox is there before any of its mailboxes.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Maildir(path).ensure();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - MessageCount;
    for (int i = 0; i < MessageCount; ++i) {
        // 10000 / 1000 is 10, so messages 0, 10, 20 and so on are phone messages. These indexes
        // are also even, so every phone message lands in cur as read.
        const bool phone = i % (MessageCount / PhoneCount) == 0;
        const bool read = i % 2 == 0;
        // The seconds in the names rise from MessageCount before now to one before now, and i
        // keeps each name unique.
        const QString name = QStringLiteral("%1.M%2P4242Q%3.bench").arg(start + i).arg(i * 7).arg(i);
        QFile file(path + (read ? QStringLiteral("/cur/") + name + QStringLiteral(":2,S") : QStringLiteral("/new/") + name));
        if (!file.open(QIODevice::WriteOnly) || file.write(Sample(i, phone)) < 0)
            qFatal("cannot write the benchmark mailbox");
    }
    const timespec past[2] = {{QDateTime::currentSecsSinceEpoch() - 60, 0}, {QDateTime::currentSecsSinceEpoch() - 60, 0}};
    for (const char *folder : {"/new", "/cur"})
        utimensat(AT_FDCWD, QFile::encodeName(path + QLatin1String(folder)).constData(), past, 0);
}

} // namespace BenchMailbox
