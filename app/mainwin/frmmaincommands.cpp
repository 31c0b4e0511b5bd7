// The main window's commands that other rooms of the program carry out: each hands the slip's
// controls to the procedure of its subsystem, one place each.
#include <QApplication>
#include <QLineEdit>

#include "data/frmdataoptions.h"
#include "data/modapp.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "settings/frmpreferences.h"
#include "startup/shutdown.h"
#include "tools/frmprintmsg.h"
#include "tools/frmrecipients.h"
#include "tools/phonedialer.h"
#include "tools/printpending.h"
#include "tools/recipientlist.h"

void frmMain::CheckDatabases()
{
    ::CheckDatabases();
}

void frmMain::ShowRecipientsForm()
{
    frmRecipients form(this, PickFromAddressBook);
    form.exec();
}

void frmMain::LoadRecipientList()
{
    ::LoadRecipientList(lstRecipients);
}

void frmMain::ShowDataOptionsForm()
{
    frmDataOptions form(this, [this] { RebindLogView(*dataLog); });
    form.exec();
}

void frmMain::OpenCallerDatabase()
{
    ::OpenCallerDatabase();
}

void frmMain::CloseCallerDatabase()
{
    ::CloseCallerDatabase();
}

bool frmMain::CallerDbOpen()
{
    return ::CallerDbOpen();
}

CallerBoxes frmMain::CallerSlip() const
{
    return {static_cast<QLineEdit *>(tbMsg[4]), static_cast<QLineEdit *>(tbMsg[5]), static_cast<QLineEdit *>(tbMsg[6])};
}

void frmMain::SearchCaller()
{
    // The fill changed company and phone, which is no edit of the user's.
    if (::SearchCaller(CallerSlip()))
        CallerEdited = false;
}

void frmMain::SaveCaller()
{
    ::SaveCaller(CallerSlip());
}

bool frmMain::CallerFilled()
{
    return ::CallerFilled();
}

void frmMain::ShutDown()
{
    ::ShutDown();
}

void frmMain::ShowPreferencesForm()
{
    frmPreferences preferences(this);
    preferences.exec();
    ApplyAlertSwitches();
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
