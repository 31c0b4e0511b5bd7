// One user's copy of the program on a mail profile, for tests with several processes:
//   mailuser_helper <profile> send <recipient> <subject> <note text>
//   mailuser_helper <profile> open-save <new note text>
//   mailuser_helper <profile> hold
// The password comes as the first line of standard input, never as an argument; the helper
// wipes its own copy once the session has it. open-save waits for one phone message, reads it,
// saves it back with the new note text and reads the saved one; each step prints one line.
// hold fetches, prints "holding" and keeps the session until its input ends.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <string.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mapimessages.h"
#include "mail/mapi/mapisession.h"
#include "phonemsg/notetext.h"
#include "platform/secretmemory.h"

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
    // Read straight from the descriptor: a buffered reader would keep a copy of its own.
    char line[512];
    size_t length = 0;
    while (length < sizeof line && ::read(STDIN_FILENO, line + length, 1) == 1 && line[length] != '\n')
        ++length;
    QString password = QString::fromUtf8(line, static_cast<qsizetype>(length)).trimmed();
    ::explicit_bzero(line, sizeof line);
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    try {
        MapiSession session;
        session.SetLogonUI(false);
        session.SetDownLoadMail(false);
        session.SetUserName(args[1]);
        session.SetPassword(password);
        Wipe(password);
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
        if (args[2] == QLatin1String("hold") && args.size() == 3) {
            messages.SetFetchMsgType(phone);
            messages.Fetch();
            Say(QStringLiteral("holding"), QString::number(messages.MsgCount()));
            char rest;
            while (::read(STDIN_FILENO, &rest, 1) > 0) {
            }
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
