// The copy of the program of one member of an office that keeps its post office, message log
// and caller file in one folder the office's group shares; run as that member's Unix user by
// the tests of the shared files. It starts as the program does with message logging and caller
// search on over the folder's files, sends one slip on the real main window, and says how it
// went, one line each: "box <text>" for every box shown (line breaks as "|"), "sent" or "kept",
// "logging on|off", "caller search on|off".
//   member_helper <folder> <mailbox> <display name> <recipient> <caller>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

#include "data/modapp.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "privatehome.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void Type(QWidget *box, const QString &text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

} // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6 || !home.isValid())
        return 2;
    const QString folder = args[1];
    const QString mailbox = args[2];
    ScriptedBoxesScope boxes;
    SaveProfileValue(mailbox, QStringLiteral("Kind"), QStringLiteral("postoffice"));
    SaveProfileValue(mailbox, QStringLiteral("PostOffice"), folder + QStringLiteral("/postoffice"));
    SaveProfileValue(mailbox, QStringLiteral("Mailbox"), mailbox);
    SaveProfileValue(mailbox, QStringLiteral("DisplayName"), args[3]);
    SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), mailbox);
    Settings &settings = Settings::shared();
    settings.SetMessageLog(folder + QStringLiteral("/msglog.mdb"));
    settings.SetMessageLogEnabled(true);
    settings.SetCallerMDB(folder + QStringLiteral("/rgwell.mdb"));
    settings.SetCallerEnabled(true);
    if (!LogonMail())
        return 3;
    CheckDatabases();
    {
        frmMain window;
        window.show();
        window.ComposeMessage();
        Type(window.tbMsg[3], args[4]);
        Type(window.tbMsg[4], args[5]);
        Type(window.tbMsg[5], QStringLiteral("Acme"));
        Type(window.tbMsg[6], QStringLiteral("555-0142"));
        window.SendSlip();
        for (const AskedBox &box : boxes.boxes().asked)
            Say(QStringLiteral("box ") + QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("|")));
        Say(static_cast<QLineEdit *>(window.tbMsg[4])->text().isEmpty() ? QStringLiteral("sent") : QStringLiteral("kept"));
        Say(settings.MessageLogEnabled() ? QStringLiteral("logging on") : QStringLiteral("logging off"));
        Say(settings.CallerEnabled() ? QStringLiteral("caller search on") : QStringLiteral("caller search off"));
    }
    CloseLogDatabase();
    CloseCallerDatabase();
    SignOffMail();
    return 0;
}
