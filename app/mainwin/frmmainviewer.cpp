// The received message on the slip: opening the one selected in the pending list, and
// deleting it from the inbox.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/moddatalog.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "phonemsg/notetext.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

const QString Received = QStringLiteral("(Received)");
const QString NotReceived = QStringLiteral("(Not Received)");
const QString Ignore = QStringLiteral("(Ignore)");

} // namespace

void frmMain::FillSlipText(const PhoneMessage &message)
{
    SetSlipText(1, message.date);
    SetSlipText(2, message.time);
    SetSlipText(3, message.to);
    SetSlipText(4, message.caller);
    SetSlipText(5, message.company);
    SetSlipText(6, message.phone);
    laBy->setText(message.takenBy);
    SetSlipText(7, message.note);
    SetTag(tbMsg[1], message.logId);
    // A filled box shows where its text begins (a name's first words, a number's country
    // code), not where the cursor of a typist would be.
    for (int i = 1; i <= 6; ++i)
        static_cast<QLineEdit *>(tbMsg[i])->setCursorPosition(0);
    m_slipTyped = false;
}

void frmMain::FillSlip(const PhoneMessage &message)
{
    FillSlipText(message);
    chkReturnReceipt->setChecked(message.receiptRequested);
    if (message.receiptStatus == QLatin1String("1")) {
        lblReceiptStatus->setText(Received);
        SetTag(lblReceiptStatus, QStringLiteral("1"));
    } else if (message.receiptStatus == QLatin1String("2")) {
        lblReceiptStatus->setText(Ignore);
        SetTag(lblReceiptStatus, QStringLiteral("2"));
    }

    // The follow-up boxes are ticked as the message says, without saving it.
    FillingSlip = true;
    for (QCheckBox *box : chMsg)
        box->setChecked(false);
    for (int i = Action::FollowUpReturnedCall; i < Action::Count; ++i)
        chMsg[i]->setEnabled(true);
    cbForward->setEnabled(true);
    for (int i = 0; i < Action::Count; ++i) {
        if (message.actions[i])
            chMsg[i]->setChecked(true);
    }
    FillingSlip = false;
}

void frmMain::OpenSelectedMessage()
{
    if (PendingListBusy)
        return;
    const QString key = GetSelectedMsgKey();
    QTreeWidgetItem *selected = key.isEmpty() ? nullptr : lvMsgs->ItemByKey(key);
    // An unread entry (1, or 2 when urgent) is opened for the first time in this list.
    bool firstOpening = false;
    if (selected) {
        const int icon = lvMsgs->Icon(selected);
        if (icon == 1 || icon == 2) {
            lvMsgs->SetIcon(selected, icon + 2);
            firstOpening = true;
        }
    }
    ClearMessageText();
    if (!selected)
        return;

    std::shared_ptr<Message> message;
    try {
        message = FindInboxMessage(key);
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Getting Selected Message\r\n\r\n") + error.description());
        return;
    }
    const QString noteText = message->NoteText();
    MessageID = key;
    NoteReading reading = ParseNoteText(noteText);
    reading.message.takenBy = message->Sender.Name;
    FillSlip(reading.message);

    if (reading.receiptDue) {
        if (SendReturnReceipt(reading.message.logId, laBy->text())) {
            lblReceiptStatus->setText(Received);
            SetTag(lblReceiptStatus, QStringLiteral("1"));
            // The trailer then says the receipt went out, so the next opening sends none.
            pSave();
        } else {
            lblReceiptStatus->setText(NotReceived);
            SetTag(lblReceiptStatus, QStringLiteral("0"));
        }
    }
    // Follow-ups that could not be told at their save are told now.
    TellFollowUps();
    if (firstOpening) {
        try {
            QString dateError;  // a date the log cannot read is left out of the record
            LogMessage(SlipMessage(Tag(tbMsg[1]), Tag(lblReceiptStatus)), dateError);
        } catch (const AppError &error) {
            // The message is shown all the same; only its record in the log is missing.
            MsgBox(error.description(), MsgBoxStyle::Exclamation);
        }
        RefreshMsgCount();
    }
    ShowCallerHistory(false);
}

void frmMain::DeleteSelectedMessage()
{
    // The list lets several be selected, as a mail program's does: the command deletes them
    // all, after one question.
    const QStringList keys = lvMsgs->SelectedKeys();
    if (keys.isEmpty()) {
        MsgBox(QStringLiteral("Select a Message to Delete"), MsgBoxStyle::Exclamation);
        return;
    }
    // A stored switch that cannot be read asks, as the switch does unless turned off.
    bool confirm = true;
    try {
        confirm = Settings::shared().ConfirmDeletes();
    } catch (const SettingsError &) {
    }
    const QString question = keys.size() == 1
        ? QStringLiteral("Are You Sure You Want to Delete the Selected Message?")
        : QStringLiteral("Are You Sure You Want to Delete the %1 Selected Messages?").arg(keys.size());
    if (confirm && MsgBox(question, MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question) != MsgBoxAnswer::Yes)
        return;
    for (const QString &key : keys) {
        try {
            // A message the mail system could not delete stays (fMAPIDeleteMessage told why);
            // the others go all the same.
            Messages::shared().Remove(key);
        } catch (const AppError &) {
            // The list showed a message the collection no longer holds: drawing it anew drops it.
        }
    }
    ClearMessage();
    ShowPendingList();
}
