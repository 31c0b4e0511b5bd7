// The composer: a new slip with the user's defaults, the type-ahead of the recipient and caller
// boxes, the keys of the slip, the action boxes, sending the slip and saving a received message
// back into the inbox.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <climits>

#include "data/callerboxes.h"
#include "data/moddata.h"
#include "mail/mapi/mailerror.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "phonemsg/notetext.h"
#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/shrinkfont.h"
#include "platform/systemformats.h"
#include "settings/settings.h"
#include "text/modtext.h"

namespace {

const QString CheckingRecipient = QStringLiteral(" Checking For Recipient.   ");
const QString CheckingDateStamp = QStringLiteral(" Checking Time And Date Stamp.  ");
const QString GettingText = QStringLiteral(" Getting Text of Message.  ");

constexpr int ToBox = 3, CallerBox = 4, CompanyBox = 5, PhoneBox = 6, NoteBox = 7;
// Urgent's dark red, and its size.
const QColor UrgentColour(0x80, 0x00, 0x00);
constexpr qreal UrgentPoints = 12;

// The hourglass for as long as the object lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString AmPmTime(const QTime &time)
{
    return time.toString(QStringLiteral("h:mm AP"));
}

// The system's code of a key as the list box's key handler sees it: arrows and paging 33 to
// 40, letters 65 to 90, the numeric pad 96 to 111, function keys 112 on.
int KeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96 + (key - Qt::Key_0);
    if (keypad) {
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

bool MovesListSelection(int code)
{
    return (code >= 33 && code <= 40) || (code >= 65 && code <= 122);
}

bool IsEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key pressed alone; the numeric pad's keys count as alone too.
bool Plain(const QKeyEvent *key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void frmMain::ConnectComposer()
{
    for (int i = 1; i <= 6; ++i) {
        // A field may be as long as the note text that carries it.
        static_cast<QLineEdit *>(tbMsg[i])->setMaxLength(INT_MAX);
    }
    // Lines break between words only: breaking a word anywhere takes Qt a time that grows
    // with the square of its length, and a note of one long word froze the window for minutes.
    static_cast<QPlainTextEdit *>(tbMsg[NoteBox])->setWordWrapMode(QTextOption::WordWrap);
    connect(static_cast<QLineEdit *>(tbMsg[CallerBox]), &QLineEdit::textChanged, this, &frmMain::CallerChanged);
    for (int box : {CompanyBox, PhoneBox})
        connect(static_cast<QLineEdit *>(tbMsg[box]), &QLineEdit::textChanged, this, [this] { CallerEdited = true; });
    // What the user typed, as against what the program filled in (the type-ahead too).
    for (int box : {ToBox, CallerBox, CompanyBox, PhoneBox})
        connect(static_cast<QLineEdit *>(tbMsg[box]), &QLineEdit::textEdited, this, [this] { m_slipTyped = true; });
    connect(static_cast<QPlainTextEdit *>(tbMsg[NoteBox]), &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingSlipText)
            m_slipTyped = true;
    });
    for (int i = 0; i < Action::Count; ++i)
        connect(chMsg[i], &QCheckBox::toggled, this, [this, i] { ActionBoxClick(i); });
    // The list's click: raised by a mouse click and whenever the selection moves.
    connect(lstRecipients, &QListWidget::currentRowChanged, this, &frmMain::RecipientListClick);
    connect(lstRecipients, &QListWidget::itemClicked, this, &frmMain::RecipientListClick);
}

// ---- A new slip ----

void frmMain::ComposeMessage()
{
    ClearMessage();
    for (const QChar digit : DefaultActions()) {
        if (digit >= QLatin1Char('0') && digit <= QLatin1Char('5'))
            chMsg[digit.unicode() - '0']->setChecked(true);
    }
    const QDateTime now = ClockNow();
    SetSlipText(1, ShortDateText(now.date()));
    SetSlipText(2, SwitchedOn(&Settings::UseInternational) ? LongTimeText(now.time()) : AmPmTime(now.time()));

    if (SwitchedOn(&Settings::CallerEnabled)) {
        if (!CallerDbOpen()) {
            WaitCursor hourglass;
            OpenCallerDatabase();
        }
        CallerSearchArmed = true;
    }

    if (SwitchedOn(&Settings::MessageLogEnabled)) {
        chkReturnReceipt->setChecked(SwitchedOn(&Settings::ReturnReceipt));
        chkReturnReceipt->setEnabled(true);
    } else {
        chkReturnReceipt->setChecked(false);
        chkReturnReceipt->setEnabled(false);
    }

    if (!isMinimized())
        tbMsg[ToBox]->setFocus();
}

// ---- Sending and saving ----

PhoneMessage frmMain::SlipMessage(const QString &logId, const QString &receiptStatus) const
{
    PhoneMessage message;
    message.date = SlipText(1);
    message.time = SlipText(2);
    message.to = SlipText(ToBox);
    message.caller = SlipText(CallerBox);
    message.company = SlipText(CompanyBox);
    message.phone = SlipText(PhoneBox);
    message.note = SlipText(NoteBox);
    for (int i = 0; i < Action::Count; ++i)
        message.actions[i] = chMsg[i]->isChecked();
    message.receiptRequested = chkReturnReceipt->isChecked();
    message.receiptStatus = receiptStatus;
    message.logId = logId;
    message.takenBy = laBy->text();
    return message;
}

void frmMain::SendSlip()
{
    SendTheSlip();
}

bool frmMain::SendTheSlip()
{
    WaitCursor hourglass;
    QString step = CheckingRecipient;
    try {
        if (SlipText(ToBox).isEmpty()) {
            MsgBox(QStringLiteral("You must enter the name of the person to send this message to."), MsgBoxStyle::OkOnly);
            tbMsg[ToBox]->setFocus();
            return false;
        }

        step = CheckingDateStamp;
        const QDateTime now = ClockNow();
        if (TrimBlanks(SlipText(1)).isEmpty())
            SetSlipText(1, ShortDateText(now.date()));
        if (TrimBlanks(SlipText(2)).isEmpty())
            SetSlipText(2, AmPmTime(now.time()));

        step = GettingText;
        const qint64 logId = Settings::shared().MessageLogEnabled() ? LogSentSlip() : 0;
        const PhoneMessage message = SlipMessage(QString::number(logId), QStringLiteral("0"));
        const QString noteText = BuildNoteText(message);
        const QString subject = BuildPhoneSubject(message);

        if (!Forwarding && CallerEdited && CallerDbOpen())
            SaveCaller(CallerSlip());
        if (!SendPhoneMessage(message.to, subject, noteText))
            return false;
        m_sentLogId = logId;
        if (!Forwarding)
            ClearMessage();
        return true;
    } catch (const AppError &error) {
        if (error.number() != MailErrorNumber::CancelledDuringSend)
            MsgBox(QStringLiteral("Error Sending Message.   Error Occurred While") + step + QString::number(error.number()));
        return false;
    }
}

bool frmMain::SlipBeingComposed() const
{
    if (!MessageID.isEmpty() || !m_slipTyped)
        return false;
    // The date, the time and the default actions are the program's.
    for (int box : {ToBox, CallerBox, CompanyBox, PhoneBox, NoteBox}) {
        if (!SlipText(box).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool frmMain::ComposedSlipMayGo()
{
    if (!SlipBeingComposed())
        return true;
    const int answer = MsgBox(QStringLiteral("The phone message you are writing has not been sent."),
                              MsgBoxStyle::SendDiscardCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton3);
    if (answer == MsgBoxAnswer::Send)
        return SendTheSlip();  // a send that failed said why, and the slip stays to be set right
    return answer == MsgBoxAnswer::Discard;
}

void frmMain::pSave()
{
    if (MessageID.isEmpty()) {
        MsgBox(QStringLiteral("Select a Message to Save"), MsgBoxStyle::Exclamation);
        return;
    }
    const PhoneMessage message = SlipMessage(Tag(tbMsg[1]), Tag(lblReceiptStatus));
    if (SaveInboxMessage(MessageID, BuildPhoneSubject(message), BuildNoteText(message)) == InboxSave::Gone) {
        MsgBox(QStringLiteral("The message is no longer in the mailbox: it was deleted elsewhere (by another copy of "
                              "the program, or by someone who shares the mailbox). The change was not saved."),
               MsgBoxStyle::Exclamation);
        // The slip still shows what the message said, but belongs to no inbox message now.
        MessageID.clear();
        for (int i = Action::FollowUpReturnedCall; i < Action::Count; ++i)
            chMsg[i]->setEnabled(false);
        cbForward->setEnabled(false);
        FetchPhoneMessages(true, std::nullopt);
        return;
    }
    // The slip and the list's selection stay with the message, which the mail store may have
    // given a new identifier.
    const bool selected = GetSelectedMsgKey() == MessageID;
    MessageID = SavedMessageID(MessageID);
    FetchPhoneMessages(true, std::nullopt);
    if (QTreeWidgetItem *item = selected ? lvMsgs->ItemByKey(MessageID) : nullptr)
        lvMsgs->setCurrentItem(item);
}

// ---- The action and follow-up boxes ----

void frmMain::ShowTickedLook(int index)
{
    QCheckBox *box = chMsg[index];
    const bool ticked = box->isChecked();
    // The slip's own font, in which the boxes were placed.
    QFont look = font();
    if (index == Action::Urgent) {
        QPalette palette = box->palette();
        if (ticked) {
            look.setPointSizeF(UrgentPoints);
            palette.setColor(QPalette::WindowText, UrgentColour);
            palette.setColor(QPalette::ButtonText, UrgentColour);
        } else {
            const QCheckBox *stoppedBy = chMsg[Action::StoppedBy];
            look.setPointSizeF(stoppedBy->font().pointSizeF());
            palette.setColor(QPalette::WindowText, stoppedBy->palette().color(QPalette::WindowText));
            palette.setColor(QPalette::ButtonText, stoppedBy->palette().color(QPalette::ButtonText));
        }
        box->setPalette(palette);
        SetBorderPicture(ticked ? 2 : 1);
    }
    look.setBold(ticked);
    // Bold is wider, and the places are not moved: the caption takes the form that fits.
    FitCaption(box, look);
}

void frmMain::ActionBoxClick(int index)
{
    ShowTickedLook(index);
    if (index >= Action::FollowUpReturnedCall && !FillingSlip) {
        QCoreApplication::processEvents();
        const bool ticked = chMsg[index]->isChecked();
        const bool shown = !MessageID.isEmpty();
        FollowUpTicked(index);
        pSave();
        TellFollowUps();
        // The message went from the mailbox meanwhile: the box shows what is stored, which
        // this click did not change.
        if (shown && MessageID.isEmpty() && chMsg[index]->isChecked() == ticked) {
            FillingSlip = true;
            chMsg[index]->setChecked(!ticked);
            FillingSlip = false;
        }
    }
}

// ---- The recipient box and its list ----

void frmMain::MatchRecipient()
{
    if (Forwarding || m_matchingRecipient)
        return;
    auto *to = static_cast<QLineEdit *>(tbMsg[ToBox]);
    const QString text = to->text();
    if (TrimBlanks(text).isEmpty())
        return;
    // A blank typed last is part of the name (between first and last name): searching without
    // it would complete it away again and join the two names.
    qsizetype leading = 0;
    while (text[leading] == QLatin1Char(' '))
        ++leading;
    const QString typed = text.mid(leading);
    for (int row = 0; row < lstRecipients->count(); ++row) {
        const QString entry = lstRecipients->item(row)->text();
        if (!entry.startsWith(typed, Qt::CaseInsensitive))
            continue;
        m_matchingRecipient = true;
        lstRecipients->setCurrentRow(row);
        to->setText(entry);
        to->setSelection(int(typed.size()), int(entry.size() - typed.size()));
        m_matchingRecipient = false;
        return;
    }
}

void frmMain::ShowRecipientList()
{
    lstRecipients->raise();
    lstRecipients->show();
    lstRecipients->setFocus();
}

void frmMain::OpenRecipientList()
{
    ShowRecipientList();
    LastListKey = 0;
}

void frmMain::RecipientListClick()
{
    if (lstRecipients->isHidden() || m_matchingRecipient)
        return;
    if (MovesListSelection(LastListKey)) {
        LastListKey = 0;
        return;
    }
    // With nothing chosen the To box keeps what was typed.
    if (QListWidgetItem *entry = lstRecipients->currentItem()) {
        SetSlipText(ToBox, entry->text());
        m_slipTyped = true;
    }
    tbMsg[ToBox]->setFocus();
}

bool frmMain::RecipientListKey(QKeyEvent *key)
{
    LastListKey = KeyCode(key);
    if (key->key() == Qt::Key_Escape) {
        lstRecipients->hide();
        tbMsg[ToBox]->setFocus();
        return true;
    }
    if (IsEnter(key) || key->key() == Qt::Key_Space) {
        RecipientListClick();
        return true;
    }
    return false;
}

bool frmMain::ToBackspace()
{
    auto *to = static_cast<QLineEdit *>(tbMsg[ToBox]);
    const int before = to->selectionStart();
    if (!to->hasSelectedText() || before < 1)
        return false;
    to->setText(to->text().left(before - 1));
    return true;
}

// ---- The caller box ----

CallerBoxes frmMain::CallerSlip() const
{
    return {static_cast<QLineEdit *>(tbMsg[CallerBox]), static_cast<QLineEdit *>(tbMsg[CompanyBox]),
            static_cast<QLineEdit *>(tbMsg[PhoneBox])};
}

void frmMain::CallerChanged()
{
    if (SlipText(CallerBox).size() < 3 || !CallerSearchArmed || !SwitchedOn(&Settings::CallerEnabled))
        return;
    // The fill changed company and phone, which is no edit of the user's.
    if (SearchCaller(CallerSlip()))
        CallerEdited = false;
}

bool frmMain::CallerBackspace()
{
    auto *caller = static_cast<QLineEdit *>(tbMsg[CallerBox]);
    if (!caller->hasSelectedText())
        return false;
    const int before = caller->selectionStart();
    const bool swallowed = before > 2;
    if (swallowed) {
        caller->setText(caller->text().left(before - 1));
        if (before == 3 && CallerFilled()) {
            SetSlipText(CompanyBox, QString());
            SetSlipText(PhoneBox, QString());
        }
    }
    if (caller->text().size() < 3)
        caller->setCursorPosition(int(caller->text().size()));
    return swallowed;
}

// ---- Keys ----

bool frmMain::SlipBoxKey(int index, QKeyEvent *key)
{
    if (IsEnter(key) && Plain(key) && index <= 6) {
        tbMsg[index + 1]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Down && Plain(key) && index == ToBox) {
        ShowRecipientList();
        return true;
    }
    if (key->key() == Qt::Key_Backspace && Plain(key)) {
        if (index == ToBox)
            return ToBackspace();
        if (index == CallerBox)
            return CallerBackspace();
    }
    return false;
}

bool frmMain::SlipEvent(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == lstRecipients) {
        lstRecipients->hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == lstRecipients)
        return RecipientListKey(key);
    for (int i = 1; i <= 6; ++i) {
        if (watched == tbMsg[i])
            return SlipBoxKey(i, key);
    }
    return false;
}
