// Forwarding: the received message on the slip goes on to someone else as a new phone message,
// and the recipient's own copy records whom it went to.
#include <QCheckBox>

#include <array>

#include "mainwin/frmmain.h"
#include "platform/messagebox.h"

namespace {

constexpr int ToBox = 3, NoteBox = 7;

// The line a forward puts at the head of a note: the label, the name in capitals, ".  ".
QString ForwardLine(const QString &label, const QString &name)
{
    return label + name.toUpper() + QStringLiteral(".  ");
}

} // namespace

void frmMain::ForwardMessage()
{
    const QString answer = InputBox(QStringLiteral("Type Name of Person to Receive Message"), QStringLiteral("Forward Message"));
    if (answer.isEmpty())
        return;

    std::array<QString, 8> shown;
    for (int i = 1; i <= 7; ++i)
        shown[i] = SlipText(i);
    const QString &to = shown[ToBox];
    const QString &note = shown[NoteBox];

    SetSlipText(ToBox, answer);
    SetSlipText(NoteBox, ForwardLine(QStringLiteral("FORWARDED FROM "), to) + note);
    if (!SendTheSlip()) {
        // The copy says nothing of a forward that never went out: the slip shows again what
        // it showed before, the date and time that sending filled in as well.
        for (int i = 1; i <= 7; ++i) {
            if (SlipText(i) != shown[i])
                SetSlipText(i, shown[i]);
        }
        return;
    }

    RelayForwardFollowUps();
    SetSlipText(ToBox, to);
    SetSlipText(NoteBox, ForwardLine(QStringLiteral("FORWARDED TO "), answer) + note);
    // Ticking the box saves the copy; a box ticked already saves nothing.
    QCheckBox *forwarded = chMsg[Action::Forwarded];
    m_forwardingTo = answer;
    if (forwarded->isEnabled())
        forwarded->setChecked(true);
    m_forwardingTo.clear();
}
