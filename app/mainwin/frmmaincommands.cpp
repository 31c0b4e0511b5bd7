// The main window's commands that other parts of the program carry out, one place each.
// Until a part is in, its command does nothing.
#include <QApplication>

#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "settings/frmpreferences.h"
#include "startup/shutdown.h"
#include "tools/frmprintmsg.h"
#include "tools/frmrecipients.h"
#include "tools/phonedialer.h"
#include "tools/printpending.h"
#include "tools/recipientlist.h"

void frmMain::NotifyNewMessages() {}
void frmMain::CheckDatabases() {}

void frmMain::ShowRecipientsForm()
{
    frmRecipients form(this, PickFromAddressBook);
    form.exec();
}

void frmMain::LoadRecipientList()
{
    ::LoadRecipientList(lstRecipients);
}

void frmMain::ShowDataOptionsForm() {}
void frmMain::OpenCallerDatabase() {}
void frmMain::CloseCallerDatabase() {}
bool frmMain::CallerDbOpen() { return false; }
void frmMain::SearchCaller() {}
void frmMain::SaveCaller() {}
bool frmMain::CallerFilled() { return false; }
void frmMain::PollTimer() {}

void frmMain::ShutDown()
{
    ::ShutDown();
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
