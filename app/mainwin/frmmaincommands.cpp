// The main window's commands that other parts of the program carry out, one place each.
// Until a part is in, its command does nothing.
#include <QApplication>

#include "mainwin/frmmain.h"
#include "settings/frmpreferences.h"
#include "tools/frmprintmsg.h"
#include "tools/frmrecipients.h"
#include "tools/phonedialer.h"
#include "tools/printpending.h"
#include "tools/recipientlist.h"

void frmMain::ComposeMessage() {}
void frmMain::SendSlip() {}
void frmMain::pSave() {}
void frmMain::ForwardMessage() {}
void frmMain::OpenSelectedMessage() {}
void frmMain::MatchRecipient() {}
void frmMain::OpenRecipientList() {}
void frmMain::DoMailCommand(const QString &) {}
void frmMain::DeleteSelectedMessage() {}
void frmMain::NotifyNewMessages() {}
void frmMain::CheckReturnReceipts() {}

void frmMain::ShowRecipientsForm()
{
    // The mail system's address book comes with sending; until then it offers no names.
    frmRecipients form(this, [](QStringList &) { return false; });
    form.exec();
}

void frmMain::LoadRecipientList()
{
    ::LoadRecipientList(lstRecipients);
}

void frmMain::ShowDataOptionsForm() {}
void frmMain::CloseLogView() {}
void frmMain::ShowReceiptRequested() {}
void frmMain::ShowMessageLog() {}
void frmMain::ShowLoggedMessage() {}
void frmMain::IgnoreReceipt() {}
void frmMain::OpenCallerDatabase() {}
void frmMain::CloseCallerDatabase() {}
bool frmMain::CallerDbOpen() { return false; }
void frmMain::PollTimer() {}

void frmMain::ShutDown()
{
    // Unloading the window comes back here: one shut-down only.
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    close();
    QCoreApplication::quit();
}

void frmMain::ShowPreferencesForm()
{
    frmPreferences preferences(this);
    preferences.exec();
}

void frmMain::PrintCurrentMessage()
{
    ::PrintCurrentMessage(this, {tbMsg, chMsg});
}

void frmMain::PrintPendingMessages()
{
    ::PrintPendingMessages();
}

void frmMain::DialPhoneNumber()
{
    ::DialPhoneNumber(SlipText(6));
}
