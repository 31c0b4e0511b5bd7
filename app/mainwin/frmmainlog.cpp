// The main window's log tabs: a logged record on the slip, ignoring a missing receipt, and
// writing the slip being sent into the log.
#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/moddatalog.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "platform/messagebox.h"

qint64 frmMain::LogSentSlip()
{
    try {
        QString dateError;  // a date the log cannot read is left out of the record
        return LogMessage(SlipMessage(Tag(tbMsg[1]), Tag(lblReceiptStatus)), dateError);
    } catch (const JetError &error) {
        // Logging goes off, so that the next slips are not held up by the log either; the
        // file is let go, so that switching logging on again opens it anew.
        MsgBox(QStringLiteral("The Message Could Not Be Written To The Message Log.  Message Logging Has Been Switched Off; "
                              "The Message Will Be Sent Without It.\r\n\r\n")
                   + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
        SwitchLoggingOff();
        CloseLogDatabase();
        UpdateStatusBar();
        return 0;
    }
}

void frmMain::ShowLoggedMessage()
{
    ClearMessage();
    const QModelIndexList rows = dblstMessages->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::optional<LoggedMessage> logged;
    try {
        logged = ReadLoggedMessage(*dataLog, rows.first().row());
    } catch (const JetError &error) {
        // The record went away after the list was read, or the file can no longer be read.
        MsgBox(error.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        return;
    }
    if (!logged)
        return;
    const PhoneMessage &slip = logged->slip;
    FillSlipText(slip);
    ShowCallerHistory(true);

    FillingSlip = true;
    for (int i = 0; i < 10; ++i)
        if (slip.actions[i])
            chMsg[i]->setChecked(true);
    FillingSlip = false;

    if (!slip.receiptRequested) {
        chkReturnReceipt->setChecked(false);
        return;
    }
    chkReturnReceipt->setChecked(true);
    if (SelectedTabKey() == TabKey::ReceiptRequested) {
        lblReceiptStatus->hide();
        cmdIgnore->show();
    }
    const ReceiptStatusText status = ReceiptStatus(logged->receiptAcknowledged);
    lblReceiptStatus->setText(status.caption);
    SetTag(lblReceiptStatus, status.tag);
}

void frmMain::IgnoreReceipt()
{
    if (!::IgnoreReceipt(Tag(tbMsg[1])))
        return;
    QCoreApplication::processEvents();
    ClearMessage();
    ShowReceiptRequested(*dataLog);
}

void frmMain::CheckReturnReceiptsIntoLog()
{
    // The marks of one check reach the log file in one write.
    LogBatch batch;
    CheckReturnReceipts({MarkReceiptAcknowledged, [&batch] { batch.Commit(); }});
}
