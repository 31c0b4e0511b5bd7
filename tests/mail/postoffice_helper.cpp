// Uses a shared post office as a copy of the program run by another Unix user would:
//   postoffice_helper <post office> <mailbox> <display name> <command>...
// Commands: send:<recipient>:<subject>, fetch, save:<subject> (the first phone message
// fetched), delete (the first phone message fetched). One line for each: "signed on", "sent",
// "fetched <subject>|<subject>...", "saved", "deleted"; a failure prints "error <number>:
// <description>" and ends the program with 1.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mapimessages.h"
#include "mail/mapi/mapisession.h"
#include "mail/mapi/profiles.h"
#include "phonemsg/notetext.h"

namespace {

// Signs one mailbox on to a post office folder and runs the commands given on the command line, in
// order, on a single message set, so what one command leaves in the set is still there for the
// next. Each result goes out as a line of its own and is flushed at once, so a process reading a
// pipe sees it while the program still runs. A MailError from the sign-on or from a command ends
// the run, and the commands after it are not carried out.
void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Each entry is the subject, '=' and the note text, so two messages a and b sent by ann give
// "fetched a=from ann|b=from ann"; an empty inbox gives the bare word. Reading the note texts also
// marks the messages read in the store.
QString Fetched(MapiMessages &messages)
{
    messages.Fetch();
    QStringList subjects;
    for (int i = 0; i < messages.MsgCount(); ++i) {
        messages.SetMsgIndex(i);
        subjects.append(messages.MsgSubject() + QLatin1Char('=') + messages.MsgNoteText());
    }
    return QStringLiteral("fetched ") + subjects.join(QLatin1Char('|'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args[0] is the program itself, so four entries are the least that names a post office, a
    // mailbox and a display name. With exactly four it signs on and runs no command.
    if (args.size() < 4)
        return 2;
    const QString mailbox = args[2];
    // The profile is named after the mailbox and has to be stored before SignOn, which is given
    // just that name.
    SaveProfileValue(mailbox, QStringLiteral("Kind"), QStringLiteral("postoffice"));
    SaveProfileValue(mailbox, QStringLiteral("PostOffice"), args[1]);
    SaveProfileValue(mailbox, QStringLiteral("Mailbox"), mailbox);
    SaveProfileValue(mailbox, QStringLiteral("DisplayName"), args[3]);
    try {
        MapiSession session;
        session.SetLogonUI(false);
        session.SetUserName(mailbox);
        session.SignOn();
        Say(QStringLiteral("signed on"));
        MapiMessages messages;
        messages.SetSessionID(session.SessionID());
        messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        for (const QString &command : args.mid(4)) {
            // A colon always separates, so names and subjects can't contain one: "send:Bob Roe:a"
            // gives three parts. value() yields an empty string for a part left out.
            const QStringList parts = command.split(QLatin1Char(':'));
            if (parts[0] == QLatin1String("send")) {
                messages.Compose();
                messages.SetRecipIndex(0);
                messages.SetRecipDisplayName(parts.value(1));
                messages.ResolveName();
                messages.SetMsgSubject(parts.value(2));
                messages.SetMsgNoteText(QStringLiteral("from ") + mailbox);
                messages.SetMsgType(QString::fromUtf16(PhoneMessageClass));
                messages.Send();
                Say(QStringLiteral("sent"));
            } else if (parts[0] == QLatin1String("fetch")) {
                Say(Fetched(messages));
            } else if (parts[0] == QLatin1String("save")) {
                messages.Fetch();
                messages.SetMsgIndex(0);
                // Fetched messages can't be changed, so the message is copied to the compose
                // buffer, edited there and put back by Save in place of the stored one.
                messages.Copy();
                messages.SetMsgSubject(parts.value(1));
                messages.SetMsgNoteText(QStringLiteral("saved by ") + mailbox);
                messages.Save();
                Say(QStringLiteral("saved"));
            } else if (parts[0] == QLatin1String("delete")) {
                messages.Fetch();
                messages.SetMsgIndex(0);
                messages.Delete();
                Say(QStringLiteral("deleted"));
            }
        }
    } catch (const MailError &error) {
        Say(QStringLiteral("error %1: %2").arg(error.number()).arg(error.description()));
        return 1;
    }
    return 0;
}
