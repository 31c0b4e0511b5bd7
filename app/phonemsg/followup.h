#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A follow-up receipt: the recipient of a logged phone message tells its sender what became of
// the call. It is a mail message of its own class beside the phone message, which stays as it
// was; its subject is the sender's log ID, as a return receipt's is, and its body short plain
// text that any mail program shows and this program reads back.

inline constexpr char16_t FollowUpClass[] = u"IPC.QVR.RgWellFollowUp";

enum class FollowUpAction { ReturnedCall,
                            LeftMessage,
                            TryAgain,
                            Forwarded };

struct FollowUp {
    QString logId;  // the sender's log record, as the message's trailer gave it
    FollowUpAction action = FollowUpAction::ReturnedCall;
    QString who;          // the display name of whoever followed the call up
    QDateTime when;       // with its offset from UTC
    QString forwardedTo;  // the names a forward went to; empty for the other actions

    bool operator==(const FollowUp &) const = default;
};

// The action of a follow-up box of the slip; no value for the other boxes.
std::optional<FollowUpAction> FollowUpOfBox(int actionIndex);
// The action's words, as the slip's box says them ("Returned Call").
QString FollowUpActionText(FollowUpAction action);
// The action as the log stores it, and back; no value for a text that names none.
QString FollowUpActionKey(FollowUpAction action);
std::optional<FollowUpAction> FollowUpActionFromKey(const QString &key);

// The body: a few "Label: value" lines ended by CR LF, the local date and time for a reader and
// the ISO 8601 time with its offset for the program.
QString FollowUpBody(const FollowUp &followUp);
// The follow-up a receipt carries; no value for a body that is not one (too long, a line
// missing or unreadable, a time without its offset).
std::optional<FollowUp> ReadFollowUp(const QString &subject, const QString &body);
