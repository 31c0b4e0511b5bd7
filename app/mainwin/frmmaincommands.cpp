// The menu items that show the form of another room and then take up what it changed, and the
// end of the program from the File menu.
#include "data/frmdataoptions.h"
#include "data/moddatalog.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "settings/frmpreferences.h"
#include "mainwin/notifications.h"
#include "mainwin/shutdown.h"
#include "tools/frmrecipients.h"
#include "tools/recipientlist.h"

void frmMain::RecipientListItem()
{
    frmRecipients form(this, PickFromAddressBook);
    form.exec();
    LoadRecipientList(lstRecipients);
}

void frmMain::DataOptionsItem()
{
    frmDataOptions form(this, [this] { RebindLogView(*dataLog); });
    form.exec();
    UpdateStatusBar();
}

void frmMain::PreferencesItem()
{
    frmPreferences preferences(this);
    preferences.exec();
    Alerts().ApplySwitches();
    UpdateStatusBar();
}

void frmMain::ExitItem()
{
    if (ComposedSlipMayGo())
        ShutDown();
}
