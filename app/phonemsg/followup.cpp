/*
 * Turns a follow-up into the plain-text body of a receipt and reads such a body back. Writer and
 * reader share the label constants and the action wording, so changing either makes receipts
 * already sent unreadable. Reading is strict: an unknown action, a repeated label, a missing name
 * or a time without its offset gives no value, not a partly filled result.
 */
#include "phonemsg/followup.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "phonemsg/phonemessage.h"

namespace {

const QString ActionLabel = QStringLiteral("Follow-up");
const QString ByLabel = QStringLiteral("By");
// For the human reader only: ReadFollowUp passes over this line and takes the time from the "Time"
// line.
const QString OnLabel = QStringLiteral("On");
const QString ForwardedToLabel = QStringLiteral("Forwarded to");
const QString TimeLabel = QStringLiteral("Time");

// A genuine body is a few short lines; anything longer is not read at all.
constexpr qsizetype MaxBody = 4096;
// As long as a name the log keeps.
constexpr qsizetype MaxName = 255;

// Both lookups from text walk this list, so an action left out of it could be written but not read
// back.
constexpr FollowUpAction Actions[] = {FollowUpAction::ReturnedCall, FollowUpAction::LeftMessage,
                                      FollowUpAction::TryAgain, FollowUpAction::Forwarded};

QString Line(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

// A name goes on one line of its own.
QString OneLine(const QString &text)
{
    QString line = text;
    // A line break inside a name would start a new line that could pass for a label: "Ann", CR LF,
    // "Time: x" becomes "Ann Time: x".
    line.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    return line;
}

std::optional<FollowUpAction> ActionFromText(const QString &text)
{
    for (FollowUpAction action : Actions)
        if (FollowUpActionText(action) == text)
            return action;
    return std::nullopt;
}

// An ISO 8601 time that says its offset from UTC (a "Z" or "+hh:mm"): a time without one
// would be read in the receiving machine's zone.
std::optional<QDateTime> ZonedTime(const QString &text)
{
    static const QRegularExpression zoned(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d(:\\d\\d)?(Z|[+-]\\d\\d:\\d\\d)$"));
    if (!zoned.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks only the shape: a month of 13 gets through it and is refused here.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

}  // namespace

std::optional<FollowUpAction> FollowUpOfBox(int actionIndex)
{
    switch (actionIndex) {
    case Action::FollowUpReturnedCall:
        return FollowUpAction::ReturnedCall;
    case Action::LeftMessage:
        return FollowUpAction::LeftMessage;
    case Action::TryAgain:
        return FollowUpAction::TryAgain;
    case Action::Forwarded:
        return FollowUpAction::Forwarded;
    // Box 1 is also captioned "Returned Call" but is not a follow-up box, so it ends here too.
    default:
        return std::nullopt;
    }
}

QString FollowUpActionText(FollowUpAction action)
{
    switch (action) {
    case FollowUpAction::ReturnedCall:
        return QStringLiteral("Returned Call");
    case FollowUpAction::LeftMessage:
        return QStringLiteral("Left Message");
    case FollowUpAction::TryAgain:
        return QStringLiteral("Try Again");
    case FollowUpAction::Forwarded:
        return QStringLiteral("Forwarded");
    }
    return {};
}

QString FollowUpActionKey(FollowUpAction action)
{
    // Derived from the words, "Try Again" giving "TryAgain", so rewording an action also changes
    // its stored key.
    QString key = FollowUpActionText(action);
    key.remove(QLatin1Char(' '));
    return key;
}

std::optional<FollowUpAction> FollowUpActionFromKey(const QString &key)
{
    for (FollowUpAction action : Actions)
        if (FollowUpActionKey(action) == key)
            return action;
    return std::nullopt;
}

QString FollowUpBody(const FollowUp &followUp)
{
    const QLocale locale = QLocale::system().name() == QLatin1String("C") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                          : QLocale::system();
    QString body = Line(ActionLabel, FollowUpActionText(followUp.action)) + Line(ByLabel, OneLine(followUp.who))
        + Line(OnLabel, locale.toString(followUp.when, QLocale::LongFormat));
    if (followUp.action == FollowUpAction::Forwarded)
        body += Line(ForwardedToLabel, OneLine(followUp.forwardedTo));
    // Qt writes an offset here only when the time carries one; a plain local time would give a
    // body that ReadFollowUp refuses. Milliseconds are dropped.
    body += Line(TimeLabel, followUp.when.toString(Qt::ISODate));
    return body;
}

std::optional<FollowUp> ReadFollowUp(const QString &subject, const QString &body)
{
    if (body.size() > MaxBody)
        return std::nullopt;
    // A null string means the label has not been met yet; the check for repeated labels relies on
    // it.
    QString actionText, who, forwardedTo, time;
    const QList<std::pair<QString, QString *>> wanted{
        {ActionLabel, &actionText}, {ByLabel, &who}, {ForwardedToLabel, &forwardedTo}, {TimeLabel, &time}};
    for (const QString &line : body.split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts)) {
        // The first ": " ends the label, so a value may hold another: "By: Ann: Sales" gives "Ann:
        // Sales". Lines without one, or with a label not wanted, are ignored.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0)
            continue;
        const QString label = line.left(colon);
        for (const auto &[name, value] : wanted) {
            // A label given twice makes the body ambiguous.
            if (name == label) {
                if (!value->isNull())
                    return std::nullopt;
                *value = line.mid(colon + 2).trimmed();
            }
        }
    }
    FollowUp followUp;
    followUp.logId = subject.trimmed();
    const auto action = ActionFromText(actionText);
    const auto when = ZonedTime(time);
    if (!action || !when || who.isEmpty() || who.size() > MaxName || forwardedTo.size() > MaxName)
        return std::nullopt;
    // Forwarded needs names and the other actions must have none. Forwarded with no names compares
    // true with true, Try Again with names false with false, and both are refused.
    if ((*action == FollowUpAction::Forwarded) == forwardedTo.isEmpty())
        return std::nullopt;
    followUp.action = *action;
    followUp.who = who;
    followUp.when = *when;
    followUp.forwardedTo = forwardedTo;
    return followUp;
}
