// Delivers phone messages into one mailbox of a post office, as another copy of the program
// on another machine would: deliver_helper <post office> <mailbox> <count> <tag>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/postoffice.h"
#include "phonemsg/notetext.h"
#include "concurrencybody.h"

// Builds the given count of phone messages and delivers them one after another into one Maildir,
// numbered from 0: tag A with count 3 gives A-0, A-1 and A-2. The same name goes into the subject
// and, through ConcurrencyBody, into the note text, so a reader can rebuild the note it should
// find from the subject alone. The exit code is 0 when done, 1 on a MailError and 2 on a wrong
// argument count.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own path counts too, so four given arguments make five.
    if (args.size() != 5)
        return 2;
    const PostOffice office(args[1]);
    const int count = args[3].toInt();
    try {
        Maildir box = office.mailbox(args[2]);
        box.ensure();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1-%2").arg(args[4]).arg(i);
            MimeFields fields;
            fields.from = MimeAddress{QStringLiteral("Helper ") + args[4], QStringLiteral("helper@postoffice")};
            fields.to = {MimeAddress{args[2], args[2] + QStringLiteral("@postoffice")}};
            fields.subject = QStringLiteral("PHONE: ") + name + QStringLiteral("\t555");
            fields.noteText = ConcurrencyBody(name);
            fields.messageClass = QString::fromUtf16(PhoneMessageClass);
            fields.date = QDateTime::currentDateTime();
            box.deliver(BuildMimeMessage(fields));
        }
    } catch (const MailError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
