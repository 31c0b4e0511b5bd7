// The main window's log tabs: the two views of the message log, a logged record on the slip,
// ignoring a missing receipt, and taking the receipts that came back.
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

namespace {
// The note box shows line breaks; everything the program hands on has CR LF.
QString WithCrLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
}

PhoneMessage frmMain::ReadSlip() const
{
    PhoneMessage slip;
    slip.date = SlipText(1);
    slip.time = SlipText(2);
    slip.to = SlipText(3);
    slip.caller = SlipText(4);
    slip.company = SlipText(5);
    slip.phone = SlipText(6);
    slip.note = WithCrLf(SlipText(7));
    for (int i = 0; i < 10; ++i)
        slip.actions[i] = chMsg[i]->isChecked();
    slip.receiptRequested = chkReturnReceipt->isChecked();
    slip.receiptStatus = Tag(lblReceiptStatus);
    slip.logId = Tag(tbMsg[1]);
    slip.takenBy = laBy->text();
    return slip;
}

qint32 frmMain::LogMessage(QString &errorText)
{
    return ::LogMessage(ReadSlip(), errorText);
}

void frmMain::CloseLogView()
{
    ::CloseLogView(*dataLog);
}

void frmMain::ShowReceiptRequested()
{
    ::ShowReceiptRequested(*dataLog);
}

void frmMain::ShowMessageLog()
{
    ::ShowMessageLog(*dataLog);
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
    SetTag(tbMsg[1], slip.logId);
    SetSlipText(1, slip.date);
    SetSlipText(2, slip.time);
    SetSlipText(3, slip.to);
    SetSlipText(4, slip.caller);
    SetSlipText(5, slip.company);
    SetSlipText(6, slip.phone);
    SetSlipText(7, QString(slip.note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    laBy->setText(slip.takenBy);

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
    if (SelectedTabKey() == QLatin1String("ReceiptRequested")) {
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
    ShowReceiptRequested();
}

void frmMain::CheckReturnReceipts()
{
    ::CheckReturnReceipts();
}
