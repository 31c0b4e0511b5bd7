// The follow-ups loop in the main window: telling the sender of a received message what became
// of the call, taking the follow-ups of this user's own messages into the log, and showing
// where each sent call stands in the log tabs.
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QStyle>

#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/jet/recordset.h"
#include "data/moddatafollowups.h"
#include "data/moddatalog.h"
#include "data/toldfollowups.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

const QString ForwardedToLabel = QStringLiteral("FORWARDED TO ");
// Between a log row's own text and its state, as between its fields.
const QString StateGap = QStringLiteral("     ");

// Whom a forward went to, as the head of the copy's note says it.
QString ForwardedToInNote(const QString &note)
{
    if (!note.startsWith(ForwardedToLabel))
        return {};
    const qsizetype end = note.indexOf(QStringLiteral(".  "), ForwardedToLabel.size());
    return end < 0 ? QString() : note.mid(ForwardedToLabel.size(), end - ForwardedToLabel.size());
}

// A follow-up of a forward this user sent goes on to the first sender, under the first log
// ID, when it comes from one of the forward's recipients; true when it has been dealt with.
bool PassOnFollowUp(const FollowUp &followUp, const ForwardedFrom &origin, const ReceiptSenderCheck &senderWasRecipient)
{
    const auto id = LogRecordNumber(followUp.logId);
    if (!OpenLogFile())
        return false;
    if (!id || !SentToSenderOf(*id, senderWasRecipient, true))
        return true;
    FollowUp passed = followUp;
    passed.logId = origin.logId;
    // One that cannot go now waits in the inbox for the next check.
    return SendFollowUpReceipt(passed, origin.sender);
}

bool TakeOrPassOn(const FollowUp &followUp, const ReceiptSenderCheck &senderWasRecipient)
{
    if (const auto origin = ForwardOrigin(Settings::shared().MessageLog(), followUp.logId))
        return PassOnFollowUp(followUp, *origin, senderWasRecipient);
    return TakeFollowUp(followUp, senderWasRecipient);
}

}  // namespace

void frmMain::RelayForwardFollowUps()
{
    if (m_sentLogId > 0 && SlipFromSendersLog())
        SetForwardedFrom(Settings::shared().MessageLog(), QString::number(m_sentLogId), ForwardedFrom{Tag(tbMsg[1]), laBy->text()});
}

QString frmMain::FollowUpKeyOf(int box) const
{
    std::shared_ptr<Message> message;
    try {
        message = FindInboxMessage(MessageID);
    } catch (const AppError &) {
        return {};
    }
    const QString sender = message->Sender.Address.isEmpty() ? message->Sender.Name : message->Sender.Address;
    return FollowUpKey(sender, Tag(tbMsg[1]), SlipText(1) + QLatin1Char(' ') + SlipText(2), FollowUpActionKey(*FollowUpOfBox(box)));
}

bool frmMain::SlipFromSendersLog() const
{
    const auto id = LogRecordNumber(Tag(tbMsg[1]));
    return !MessageID.isEmpty() && id && *id > 0;
}

void frmMain::FollowUpTicked(int box)
{
    if (!SlipFromSendersLog() || !FollowUpOfBox(box) || !chMsg[box]->isChecked())
        return;
    const QString key = FollowUpKeyOf(box);
    if (!key.isEmpty() && FollowUpState(key) == FollowUpTelling::None)
        SetFollowUpState(key, FollowUpTelling::Due);
}

void frmMain::TellFollowUps()
{
    if (!SlipFromSendersLog())
        return;
    for (int box = Action::FollowUpReturnedCall; box < Action::Count; ++box) {
        if (!chMsg[box]->isChecked())
            continue;
        const QString key = FollowUpKeyOf(box);
        if (key.isEmpty() || FollowUpState(key) != FollowUpTelling::Due)
            continue;
        FollowUp followUp;
        followUp.logId = Tag(tbMsg[1]);
        followUp.action = *FollowUpOfBox(box);
        followUp.who = SignedOnName();
        const QDateTime now = ClockNow();
        followUp.when = now.toOffsetFromUtc(now.offsetFromUtc());
        if (followUp.action == FollowUpAction::Forwarded) {
            followUp.forwardedTo = m_forwardingTo.isEmpty() ? ForwardedToInNote(SlipText(7)) : m_forwardingTo;
            if (followUp.forwardedTo.isEmpty())
                continue;
        }
        // A receipt that did not go was told in a box; it stays due for the next try.
        if (!SendFollowUpReceipt(followUp, laBy->text()))
            return;
        SetFollowUpState(key, FollowUpTelling::Told);
    }
}

void frmMain::TakeFollowUps()
{
    CheckFollowUpReceipts(&TakeOrPassOn);
    EscalateCalls();
    // The log tab shown has its states drawn anew.
    const QString key = SelectedTabKey();
    if (key != TabKey::Pending && dblstMessages->isVisible()) {
        m_rowStates.clear();
        dblstMessages->viewport()->update();
    }
}

QVariant frmMain::LogRowLook(int row, int role, const QString &text)
{
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::DecorationRole
        && role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole)
        return {};
    auto found = m_rowStates.find(row);
    if (found == m_rowStates.end()) {
        RowState state;
        try {
            // Overdue calls stand out among the open calls, where the sender looks for them.
            const QDateTime now = ClockNow();
            const bool openCalls = SelectedTabKey() == TabKey::OpenCalls;
            if (const auto status = RowCallStatus(*dataLog, row, now, OverdueMinutes())) {
                state.text = CallStatusText(*status, now, openCalls);
                state.overdue = openCalls && status->overdue;
            }
        } catch (const JetError &) {
            // A record the view cannot read shows no state; no exception may cross the view.
        }
        found = m_rowStates.insert(row, state);
    }
    const RowState &state = *found;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return state.text.isEmpty() ? text : text + StateGap + state.text;
    case Qt::ForegroundRole:
        return state.overdue ? QVariant(OverdueColour) : QVariant();
    case Qt::DecorationRole: {
        if (SelectedTabKey() != TabKey::OpenCalls)
            return {};
        // The others keep the icon's room, so that the texts line up.
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, dblstMessages);
        if (state.overdue)
            return style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side);
        QPixmap blank(side, side);
        blank.fill(Qt::transparent);
        return blank;
    }
    case Qt::AccessibleDescriptionRole:
        return state.overdue ? QVariant(QStringLiteral("Overdue: this call has not been returned in time")) : QVariant();
    default:
        return {};
    }
}

int frmMain::OverdueMinutes() const
{
    try {
        const Settings &settings = Settings::shared();
        return settings.Escalate() ? std::max(0, settings.EscalateMinutes()) : 0;
    } catch (const SettingsError &) {
        return 0;
    }
}

void frmMain::EscalateCalls()
{
    const int minutes = OverdueMinutes();
    if (minutes <= 0)
        return;
    const QDateTime now = ClockNow();
    AlertUnreadAgain(now, minutes);
    // The sender's side: each call that has become overdue alerts once.
    if (!LogTableOpen() && !OpenLogFile())
        return;
    QStringList overdue;
    try {
        DataControl calls;
        calls.SetDatabaseName(Settings::shared().MessageLog());
        calls.SetRecordSource(OpenCallsQuery());
        calls.Refresh();
        // Oldest first: the first call not yet old enough ends the overdue ones. The rows are
        // read a page at a time, as far as the walk goes.
        for (int row = 0; row < calls.rowCount() || calls.canFetchMore({}); ++row) {
            if (row >= calls.rowCount()) {
                calls.fetchMore({});
                if (row >= calls.rowCount())
                    break;
            }
            const qint64 id = calls.BookmarkAt(row).row;
            if (m_overdueAlerted.contains(id))
                continue;
            const auto status = RowCallStatus(calls, row, now, minutes);
            if (!status || !status->tracked || !status->sent.isValid())
                continue;
            if (!status->overdue)
                break;
            m_overdueAlerted.insert(id);
            const Recordset &record = calls.GetRecordset();
            overdue << record.Value(QStringLiteral("Caller")).toString() + QStringLiteral(" for ")
                    + record.Value(QStringLiteral("To")).toString();
        }
    } catch (const AppError &) {
        // The log tab tells of a file it cannot read when the user looks.
        return;
    }
    if (overdue.isEmpty())
        return;
    // A box of a readable size, however many became overdue while the program was not running.
    constexpr qsizetype Named = 10;
    QString list = overdue.mid(0, Named).join(QStringLiteral("\r\n"));
    if (overdue.size() > Named)
        list += QStringLiteral("\r\nand %1 more").arg(overdue.size() - Named);
    MsgBox(QStringLiteral("These calls you sent have not been returned in %1 minutes:\r\n\r\n").arg(minutes) + list,
           MsgBoxStyle::Exclamation, QStringLiteral("Calls Not Returned"));
}
