// The main window's commands that other parts of the program carry out, one place each.
// Until a part is in, its command does nothing.
#include <QApplication>

#include "mainwin/frmmain.h"
#include "settings/frmpreferences.h"
#include "startup/shutdown.h"

void frmMain::ComposeMessage() {}
void frmMain::SendSlip() {}
void frmMain::pSave() {}
void frmMain::ForwardMessage() {}
void frmMain::OpenSelectedMessage() {}
void frmMain::MatchRecipient() {}
void frmMain::OpenRecipientList() {}
void frmMain::PrintCurrentMessage() {}
void frmMain::PrintPendingMessages() {}
void frmMain::DeleteSelectedMessage() {}
void frmMain::ForceDelivery() {}
void frmMain::FetchPhoneMessages(bool, std::optional<bool>) {}
void frmMain::CheckReturnReceipts() {}
void frmMain::DialPhoneNumber() {}
void frmMain::ShowRecipientsForm() {}
void frmMain::LoadRecipientList() {}
void frmMain::CheckDatabases() {}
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

void frmMain::CountInboxMessages(int &total, int &unread)
{
    total = 0;
    unread = 0;
}

void frmMain::ShutDown()
{
    ::ShutDown();
}

void frmMain::ShowPreferencesForm()
{
    frmPreferences preferences(this);
    preferences.exec();
}
