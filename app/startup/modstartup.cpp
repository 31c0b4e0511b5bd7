#include "startup/modstartup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QToolBar>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "data/modapp.h"
#include "mail/mailsession.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/mailcommand.h"
#include "phonemsg/notetext.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/busypointer.h"
#include "platform/secretmemory.h"
#include "platform/windowregistry.h"
#include "settings/autostart.h"
#include "settings/programdir.h"
#include "settings/registration.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "startup/frmsetup.h"
#include "startup/frmsplash.h"
#include "startup/frmstubnotifier.h"
#include "mainwin/notifications.h"
#include "mainwin/shutdown.h"
#include "text/modtext.h"
#include "tools/recipientlist.h"

namespace {

// The windows this module loads; they live until the program ends. They are held by the entry
// procedure, not by a static: however the program ends, no static destructor runs window code.
struct StartupWindows {
    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmSplash> splash;
    std::unique_ptr<frmStubNotifier> notifier;
};

StartupWindows *loadedWindows = nullptr;

StartupWindows &windows()
{
    return *loadedWindows;
}

// Only one copy of a user's runs. A copy decides between handing its command over and running
// while it holds this lock, and keeps it until its poke box can be reached (or until it ends,
// as the lock goes with its holder): copies started together find the first one running
// instead of each deciding that none runs.
constexpr int DecisionWaitMs = 20000;
int decisionLock = -1;

void TakeDecisionLock()
{
    if (decisionLock >= 0)
        return;
    const QString folder = RuntimeDirectory();
    if (folder.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/start.lock")).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QDeadlineTimer deadline(DecisionWaitMs);
    // A copy that cannot have the lock in that time starts as it would have without one.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK && !deadline.hasExpired())
        QThread::msleep(5);
    decisionLock = fd;
}

void ReleaseDecisionLock()
{
    if (decisionLock >= 0)
        ::close(decisionLock);
    decisionLock = -1;
}

// The command line without the program's name, blanks removed at both ends.
QString CommandLine()
{
    // Arguments are joined by one blank each, so " 7" and "x " give " 7 x ", which the loops below
    // trim to "7 x".
    QString line = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.mid(start, end - start);
}

void ShowSplash()
{
    windows().splash = std::make_unique<frmSplash>();
    windows().splash->show();
}

void UnloadSplash()
{
    if (windows().splash)
        windows().splash->close();
    windows().splash.reset();
}

void ShowStubNotifier()
{
    windows().notifier = std::make_unique<frmStubNotifier>();
    windows().notifier->show();
}

// Runs the event loop unless the copy has already ended, and lets the windows go before the
// application does.
int Run(int status = 0)
{
    // In Qt a quit requested before exec() has no effect, so a copy already shutting down must not
    // enter the loop. The status passed in is then returned, such as 1 after an error.
    if (!ShutDownUnderWay())
        status = QApplication::exec();
    UnloadSplash();
    windows().notifier.reset();
    windows().main.reset();
    return status;
}

} // namespace

QString NotifierCaption()
{
    return QStringLiteral("Ringwell Notifier");
}

frmMain *MainWindow()
{
    return loadedWindows ? loadedWindows->main.get() : nullptr;
}

int Main()
{
    StartupWindows loaded;
    loadedWindows = &loaded;
    const auto forget = qScopeGuard([] { loadedWindows = nullptr; });
    InstallShutDown();
    Windows().trackTopLevelWindows();
    QString step = QStringLiteral("Trim Command Line");
    try {
        const QString commandLine = CommandLine();
        if (commandLine.isEmpty()) {
            StartNormally();
            return Run();
        }
        // Started by the desktop at login: quietly, and not at all beside a copy already running
        // (an empty text reaches its poke box and asks nothing of it).
        if (commandLine == QLatin1String(MinimizedOption)) {
            TakeDecisionLock();
            if (PokeRunningCopy(QString()))
                return 0;
            Windows().removeStaleHandles();
            StartMainWindow(true);
            if (!ShutDownUnderWay())
                MainWindow()->RunHeldMailCommands();
            return Run();
        }
        step = QStringLiteral("Parse Command Line ") + commandLine;
        const int operation = MailCommandOperation(commandLine);
        step = QStringLiteral("Poke Message");
        TakeDecisionLock();
        if (PokeRunningCopy(commandLine))
            return 0;
        Windows().removeStaleHandles();
        if (operation == MailCommand::Delivered) {
            step = QStringLiteral("Search for Notifier ");
            const qint64 notifier = FindTopWindow(NotifierCaption());
            if (!notifier) {
                step = QStringLiteral("Get Registry Setting");
                if (GetSetting(QStringLiteral("Preferences"), QStringLiteral("Popup"), QStringLiteral("True")) != QLatin1String("True"))
                    return 0;
                step = QStringLiteral("Show Notifier");
                ShowStubNotifier();
                ReleaseDecisionLock();
                return Run();
            }
            step = QStringLiteral("Show Notifier Window");
            Windows().showWindowNormal(notifier);
            Windows().setActiveWindow(notifier);
            RestoreNormalPointer();
            return 0;
        }
        RestoreNormalPointer();
        step = QStringLiteral("Load Ringwell");
        ShowSplash();
        StartMainWindow();
        if (!ShutDownUnderWay())
            MainWindow()->RunHeldMailCommands(commandLine);
    } catch (const std::exception &error) {
        ReleaseDecisionLock();
        const QString description = dynamic_cast<const AppError *>(&error)
            ? static_cast<const AppError &>(error).description()
            : QString::fromLocal8Bit(error.what());
        MsgBox(QStringLiteral("Error Executing Command to ") + step + QStringLiteral("\r\n\r\n") + description,
               MsgBoxStyle::Exclamation, AppTitle());
        ShutDown();
        return Run(1);
    }
    return Run();
}

void StartNormally()
{
    TakeDecisionLock();
    if (PokeRunningCopy(QStringLiteral("0"))) {
        RestoreNormalPointer();
        ShutDown();
        return;
    }
    Windows().removeStaleHandles();
    ShowSplash();
    StartMainWindow();
    if (!ShutDownUnderWay())
        MainWindow()->RunHeldMailCommands();
}

bool PokeRunningCopy(const QString &command)
{
    const qint64 handle = qint64(NumberAtStart(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("0"))));
    if (handle == 0)
        return false;
    return Windows().setWindowText(handle, command);
}

qint64 FindTopWindow(const QString &caption)
{
    WindowRegistry &registry = Windows();
    for (const qint64 handle : registry.topLevelWindows()) {
        const QString text = registry.windowText(handle);
        // The caption may be any part of the title, in any case, and the first match in the
        // registry's order wins.
        if (!text.isEmpty() && text.contains(caption, Qt::CaseInsensitive))
            return handle;
    }
    return 0;
}

void StartMainWindow(bool minimized)
{
    QCoreApplication::processEvents();
    SetProgramDir(DataDirectory());
    ApplyNoteTextSettings();
    RegisterCustomMessage();

    windows().main = std::make_unique<frmMain>();
    frmMain *main = windows().main.get();
    // Other copies can reach this one now; what they hand over waits for the start-up's end.
    main->HoldMailCommands();
    ReleaseDecisionLock();
    if (minimized)
        main->showMinimized();
    else
        main->show();
    ShowHourglass();
    LoadRecipientList(main->lstRecipients);
    UnloadSplash();
    QCoreApplication::processEvents();
    if (ShutDownUnderWay())
        return;
    // A first start: the user says how this computer joins the office's mail. Cancelled, the
    // program ends as a cancelled logon ends it, and having written nothing it asks again next
    // time; a post office of one's own is one of the choices, never a silent fallback.
    if (!HasMailProfile()) {
        RestoreNormalPointer();
        std::optional<QString> password = RunFirstStartSetup(main);
        if (!password) {
            ShutDown();
            return;
        }
        // The new profile signs on with the password just typed, not with the logon dialog again.
        MailSession::shared().MAPISession1.SetPassword(*password);
        Wipe(*password);
        ShowHourglass();
    }
    // A cancelled logon ends the program without a word; LogonMail has told any other failure.
    if (!LogonMail()) {
        ShutDown();
        return;
    }
    // The window answers while the mail system is waited for: the program may have been told
    // to end meanwhile.
    if (ShutDownUnderWay())
        return;
    main->toolbarMain->update();
    main->Toolbar1->update();
    CheckDatabases();
    main->FetchPhoneMessages(true, true);
    if (ShutDownUnderWay())
        return;
    main->Alerts().ApplySwitches();
    main->UpdateStatusBar();
    main->lvMsgs->setFocus();
    // Minimised into the tray where there is one: the tray icon brings the window back.
    if (minimized && main->Alerts().TrayIcon())
        main->hide();
    RestoreNormalPointer();
}
