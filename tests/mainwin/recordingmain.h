/*
 * Stands in for the main window in tests of its controls: the overridden commands append their
 * names, some with arguments, to one list in the order they are called, and do none of the base
 * class's work. A test operates the window and then compares that list. The two queries,
 * CallerDbOpen and CountInboxMessages, leave no entry and answer from fields the test sets
 * beforehand.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "mainwin/frmmain.h"

// The main window with the commands of the parts not built here recorded instead of carried
// out, so that a test sees which command a click, key or menu item reached.
class RecordingMain : public frmMain
{
public:
    // Grows until the test clears it, so entries made while the window starts up may come first.
    QStringList calls;
    int total = 0;
    int unread = 0;
    // The answer of CallerDbOpen. Calls to OpenCallerDatabase and CloseCallerDatabase are recorded
    // but do not change it.
    bool callerOpens = false;
    // Optional; runs inside ShowDataOptionsForm, where a test can do what a user would do in that
    // form.
    std::function<void()> onDataOptions;

    void ComposeMessage() override { calls << QStringLiteral("ComposeMessage"); }
    void SendSlip() override { calls << QStringLiteral("SendSlip"); }
    void pSave() override { calls << QStringLiteral("pSave"); }
    // The entry shows the state of Forwarding at the moment of the call, so a test can tell the
    // two uses apart.
    void ForwardMessage() override { calls << (Forwarding ? QStringLiteral("ForwardMessage(forwarding)") : QStringLiteral("ForwardMessage")); }
    void OpenSelectedMessage() override { calls << QStringLiteral("OpenSelectedMessage"); }
    void OpenRecipientList() override { calls << QStringLiteral("OpenRecipientList"); }
    void DoMailCommand(const QString &CmdStr) override { calls << QStringLiteral("DoMailCommand(%1)").arg(CmdStr); }
    void PrintCurrentMessage() override { calls << QStringLiteral("PrintCurrentMessage"); }
    void PrintPendingMessages() override { calls << QStringLiteral("PrintPendingMessages"); }
    void DeleteSelectedMessage() override { calls << QStringLiteral("DeleteSelectedMessage"); }
    void ForceDelivery() override { calls << QStringLiteral("ForceDelivery"); }
    void FetchPhoneMessages(bool force, std::optional<bool> quiet) override
    {
        // Spells out all three states of quiet, since a flag left out is not the same call as
        // false: (false, nullopt) gives "FetchPhoneMessages(no force,no quiet flag)".
        calls << QStringLiteral("FetchPhoneMessages(%1,%2)")
                     .arg(force ? QStringLiteral("force") : QStringLiteral("no force"),
                          quiet ? (*quiet ? QStringLiteral("quiet") : QStringLiteral("not quiet")) : QStringLiteral("no quiet flag"));
    }
    void CheckReturnReceipts() override { calls << QStringLiteral("CheckReturnReceipts"); }
    void DialPhoneNumber() override { calls << QStringLiteral("DialPhoneNumber"); }
    void ShowRecipientsForm() override { calls << QStringLiteral("ShowRecipientsForm"); }
    void LoadRecipientList() override { calls << QStringLiteral("LoadRecipientList"); }
    void ShowDataOptionsForm() override
    {
        calls << QStringLiteral("ShowDataOptionsForm");
        // An empty std::function throws when called, hence the check.
        if (onDataOptions)
            onDataOptions();
    }
    void ShowPreferencesForm() override { calls << QStringLiteral("ShowPreferencesForm"); }
    void CloseLogView() override { calls << QStringLiteral("CloseLogView"); }
    void ShowReceiptRequested() override { calls << QStringLiteral("ShowReceiptRequested"); }
    void ShowMessageLog() override { calls << QStringLiteral("ShowMessageLog"); }
    void ShowLoggedMessage() override { calls << QStringLiteral("ShowLoggedMessage"); }
    void IgnoreReceipt() override { calls << QStringLiteral("IgnoreReceipt"); }
    void OpenCallerDatabase() override { calls << QStringLiteral("OpenCallerDatabase"); }
    void CloseCallerDatabase() override { calls << QStringLiteral("CloseCallerDatabase"); }
    bool CallerDbOpen() override { return callerOpens; }
    void CountInboxMessages(int &t, int &u) override
    {
        t = total;
        u = unread;
    }
    void PollTimer() override { calls << QStringLiteral("PollTimer"); }
    void ShutDown() override { calls << QStringLiteral("ShutDown"); }
};
