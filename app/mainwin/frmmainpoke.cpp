// The receiving side of a command handed over by a later copy of the program, and the
// command itself.
#include <QLineEdit>
#include <QTreeWidgetItem>

#include "mail/mapi/mailworker.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/mailcommand.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"

void frmMain::PokeChanged()
{
    // Setting the box back to empty comes here too.
    if (m_pokeBusy)
        return;
    m_pokeBusy = true;
    const QString command = txtPoke->text();
    txtPoke->clear();
    m_pokeBusy = false;
    QueueMailCommand(command);
}

void frmMain::QueueMailCommand(const QString &CmdStr)
{
    m_mailCommands.append(CmdStr);
    RunMailCommands();
}

void frmMain::HoldMailCommands()
{
    m_mailCommandsHeld = true;
}

void frmMain::RunHeldMailCommands(const QString &first)
{
    m_mailCommandsHeld = false;
    if (!first.isEmpty())
        m_mailCommands.prepend(first);
    RunMailCommands();
}

void frmMain::RunMailCommands()
{
    // The command running now takes the others when it has finished; so does the mail call
    // being waited for.
    if (m_mailCommandRunning || m_mailCommandsHeld)
        return;
    if (MailCallWaiting()) {
        WhenMailIdle(this, [this] { RunMailCommands(); });
        return;
    }
    m_mailCommandRunning = true;
    while (!m_mailCommands.isEmpty() && !m_unloaded)
        DoMailCommand(m_mailCommands.takeFirst());
    m_mailCommands.clear();
    m_mailCommandRunning = false;
}

bool frmMain::OpenListedMessage(const QString &key)
{
    QTreeWidgetItem *item = lvMsgs->ItemByKey(key);
    if (!item)
        return false;
    lvMsgs->setCurrentItem(item);
    lvMsgs->scrollToItem(item);
    ItemClick();
    BringForward();
    return true;
}

void frmMain::BringForward()
{
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    raise();
    activateWindow();
}

void frmMain::DoMailCommand(const QString &CmdStr)
{
    try {
        if (SelectedTabKey() != TabKey::Pending)
            SelectTab(TabKey::Pending);
        const int operation = MailCommandOperation(CmdStr);
        if (operation == MailCommand::Open) {
            const QString id = CmdStr.mid(1);
            if (OpenListedMessage(id))
                return;
            // The message may have come after the last fetch.
            FetchPhoneMessages(false, true);
            if (!OpenListedMessage(id))
                MsgBox(QStringLiteral("Unable to Open Message in Pending Messages List"), MsgBoxStyle::Exclamation,
                       QStringLiteral("DoMailCommand Error"));
        } else if (operation == MailCommand::Compose) {
            ComposeMessage();
            BringForward();
        }
    } catch (const AppError &error) {
        MsgBox(error.description(), MsgBoxStyle::Exclamation, QStringLiteral("DoMailCommand Error"));
    }
}
