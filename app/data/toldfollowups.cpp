/*
 * Keeps a small text ledger, one entry per line, that remembers how far the telling of each
 * follow-up has come and which message a forwarded one came from. Both kinds of line share the
 * file and are told apart by their first word. Lookups read the whole file and scan it; changes go
 * through ReplaceLines, which reads, filters and rewrites it all. Keys must be built the same way
 * for writing and looking up, since lines are matched as text.
 */
#include "data/toldfollowups.h"

#include <QStringList>

#include <functional>

#include "data/moddata.h"
#include "platform/plainfile.h"
#include "settings/settings.h"

namespace {

// The newest keys kept: a user's follow-ups of many months.
constexpr qsizetype KeptKeys = 20000;
constexpr qint64 FileLimit = 8 * 1024 * 1024;

QString LedgerPath()
{
    const QString folder = Settings::shared().ExePath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("followups.told");
}

QStringList ReadKeys(bool &readable)
{
    const PlainFileRead read = ReadPlainFile(LedgerPath(), FileLimit);
    // Any status but Refused counts as readable, so a ledger with nothing to read starts as an
    // empty list. Refused must stay distinct, or ReplaceLines would overwrite entries it could not
    // see.
    readable = read.status != PlainFileRead::Refused;
    if (read.status != PlainFileRead::Read)
        return {};
    return QString::fromUtf8(read.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Blanks and line breaks would make one key two lines, or two keys one.
QString Cleaned(QString part)
{
    for (QChar &c : part)
        if (c.isSpace() || c == QLatin1Char('|'))
            c = QLatin1Char('_');
    return part;
}

// Puts the line in place of those that match; no line for an empty one.
bool ReplaceLines(const std::function<bool(const QString &)> &matches, const QString &line)
{
    if (DefaultDataFolder().isEmpty())
        return false;
    bool readable = true;
    QStringList lines = ReadKeys(readable);
    if (!readable)
        return false;
    // Dropping the old line and appending the new one leaves one line per key and moves it to the
    // end, so file order is order of last change.
    lines.removeIf(matches);
    if (!line.isEmpty())
        lines << line;
    // Cuts from the front, the oldest changes: of 20001 lines the first goes. Follow-up and
    // forward lines count together.
    if (lines.size() > KeptKeys)
        lines = lines.mid(lines.size() - KeptKeys);
    return WritePlainFile(LedgerPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), FileAccess::UserOnly);
}

}  // namespace

QString FollowUpKey(const QString &sender, const QString &logId, const QString &sent, const QString &action)
{
    // Lowercasing makes spellings of a sender that differ only in case one key: "Ann Lee" and "ANN
    // LEE" both begin "ann_lee|".
    return QStringList{Cleaned(sender.toLower()), Cleaned(logId), Cleaned(sent), Cleaned(action)}.join(QLatin1Char('|'));
}

namespace {

QString StateWord(FollowUpTelling state)
{
    return state == FollowUpTelling::Told ? QStringLiteral("told") : QStringLiteral("due");
}

}  // namespace

FollowUpTelling FollowUpState(const QString &key)
{
    bool readable = true;
    for (const QString &line : ReadKeys(readable)) {
        if (line == StateWord(FollowUpTelling::Told) + QLatin1Char(' ') + key)
            return FollowUpTelling::Told;
        if (line == StateWord(FollowUpTelling::Due) + QLatin1Char(' ') + key)
            return FollowUpTelling::Due;
    }
    return FollowUpTelling::None;
}

bool SetFollowUpState(const QString &key, FollowUpTelling state)
{
    // A key holds no blank: the state word and one blank come before it.
    const auto sameKey = [&key](const QString &line) { return line.section(QLatin1Char(' '), 1) == key; };
    return ReplaceLines(sameKey, state == FollowUpTelling::None ? QString() : StateWord(state) + QLatin1Char(' ') + key);
}

namespace {

const QString RelayWord = QStringLiteral("forward");

QString RelayKey(const QString &logFile, const QString &forwardLogId)
{
    // The closing bar keeps record 12 from matching the line of record 123, as callers compare by
    // prefix.
    return RelayWord + QLatin1Char(' ') + Cleaned(logFile) + QLatin1Char('|') + Cleaned(forwardLogId) + QLatin1Char('|');
}

}  // namespace

bool SetForwardedFrom(const QString &logFile, const QString &forwardLogId, const ForwardedFrom &from)
{
    // The name last: it may hold any character but a line break.
    QString sender = from.sender;
    sender.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString key = RelayKey(logFile, forwardLogId);
    return ReplaceLines([&key](const QString &line) { return line.startsWith(key); },
                        key + Cleaned(from.logId) + QLatin1Char('|') + sender);
}

std::optional<ForwardedFrom> ForwardOrigin(const QString &logFile, const QString &forwardLogId)
{
    bool readable = true;
    const QString key = RelayKey(logFile, forwardLogId);
    for (const QString &line : ReadKeys(readable)) {
        if (!line.startsWith(key))
            continue;
        const QString rest = line.mid(key.size());
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            return std::nullopt;
        // Only the first bar splits, so "7|A|B" gives log ID "7" and sender "A|B".
        return ForwardedFrom{rest.left(bar), rest.mid(bar + 1)};
    }
    return std::nullopt;
}
