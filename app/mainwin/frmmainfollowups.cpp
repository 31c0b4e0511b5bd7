// The follow-ups loop in the main window: telling the sender of a received message what became
// of the call, taking the follow-ups of this user's own messages into the log, and showing
// where each sent call stands in the log tabs.
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QStyle>

#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/moddatafollowups.h"
#include "data/toldfollowups.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "platform/clock.h"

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

} // namespace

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
    CheckFollowUpReceipts(&TakeFollowUp);
    // The log tab shown has its states drawn anew.
    const QString key = SelectedTabKey();
    if (key != TabKey::Pending && dblstMessages->isVisible()) {
        m_rowStates.clear();
        dblstMessages->viewport()->update();
    }
}

QVariant frmMain::LogRowLook(int row, int role, const QVariant &plain)
{
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::DecorationRole
        && role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole && role != Qt::ToolTipRole)
        return plain;
    auto found = m_rowStates.find(row);
    if (found == m_rowStates.end()) {
        RowState state;
        try {
            const QDateTime now = ClockNow();
            if (const auto status = RowCallStatus(*dataLog, row, now, OverdueMinutes())) {
                state.text = CallStatusText(*status, now);
                state.overdue = status->overdue;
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
        return state.text.isEmpty() ? plain : QVariant(plain.toString() + StateGap + state.text);
    case Qt::ForegroundRole:
        return state.overdue ? QVariant(OverdueColour) : plain;
    case Qt::DecorationRole:
        return state.overdue ? QVariant(style()->standardIcon(QStyle::SP_MessageBoxWarning)) : plain;
    case Qt::AccessibleDescriptionRole:
        return state.overdue ? QVariant(QStringLiteral("Overdue: this call has not been returned in time")) : plain;
    default:
        return plain;
    }
}

int frmMain::OverdueMinutes() const
{
    return 0;
}
