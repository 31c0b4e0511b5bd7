// One user's copy of the program on a mail profile, for tests with several processes:
//   mailuser_helper <profile> send <recipient> <subject> <note text>
//   mailuser_helper <profile> open-save <new note text>
// The password comes as the first line of standard input, never as an argument. open-save
// waits for one phone message, reads it, saves it back with the new note text and reads the
// saved one; each step prints one line.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cstdio>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mapimessages.h"
#include "mail/mapi/mapisession.h"
#include "phonemsg/notetext.h"

namespace {

// One line a step: line breaks and TABs of the text written as \r, \n and \t.
void Say(const QString &what, QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    std::printf("%s %s\n", qPrintable(what), text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString password = QString::fromUtf8(input.readLine()).trimmed();
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    try {
        MapiSession session;
        session.SetLogonUI(false);
        session.SetDownLoadMail(false);
        session.SetUserName(args[1]);
        session.SetPassword(password);
        session.SignOn();
        MapiMessages messages;
        messages.SetSessionID(session.SessionID());
        if (args[2] == QLatin1String("send") && args.size() == 6) {
            messages.Compose();
            messages.SetRecipIndex(0);
            messages.SetRecipDisplayName(args[3]);
            messages.ResolveName();
            messages.SetMsgSubject(args[4]);
            messages.SetMsgNoteText(args[5]);
            messages.SetMsgType(phone);
            messages.Send(false);
            Say(QStringLiteral("sent"), messages.RecipAddress());
            return 0;
        }
        if (args[2] == QLatin1String("open-save") && args.size() == 4) {
            messages.SetFetchMsgType(phone);
            const QDeadlineTimer deadline(30000);
            for (messages.Fetch(); messages.MsgCount() == 0 && !deadline.hasExpired(); messages.Fetch())
                QThread::msleep(20);
            if (messages.MsgCount() != 1)
                return 3;
            messages.SetMsgIndex(0);
            Say(QStringLiteral("fetched"), messages.MsgSubject());
            Say(QStringLiteral("from"), messages.MsgOrigDisplayName());
            Say(QStringLiteral("note"), messages.MsgNoteText());
            messages.Copy();
            messages.SetMsgNoteText(args[3]);
            messages.Save();
            messages.Fetch();
            if (messages.MsgCount() != 1)
                return 4;
            messages.SetMsgIndex(0);
            Say(QStringLiteral("saved"), messages.MsgNoteText());
            Say(QStringLiteral("read"), messages.MsgRead() ? QStringLiteral("yes") : QStringLiteral("no"));
            return 0;
        }
    } catch (const MailError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
