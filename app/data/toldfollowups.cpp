#include "data/toldfollowups.h"

#include <QStringList>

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

} // namespace

QString FollowUpKey(const QString &sender, const QString &logId, const QString &sent, const QString &action)
{
    return QStringList{Cleaned(sender.toLower()), Cleaned(logId), Cleaned(sent), Cleaned(action)}.join(QLatin1Char('|'));
}

namespace {

QString StateWord(FollowUpTelling state)
{
    return state == FollowUpTelling::Told ? QStringLiteral("told") : QStringLiteral("due");
}

} // namespace

FollowUpTelling FollowUpState(const QString &key)
{
    bool readable = true;
    const QStringList lines = ReadKeys(readable);
    // The last line for the key says where it stands.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines[i];
        if (line.endsWith(key) && line.size() > key.size() && line[line.size() - key.size() - 1] == QLatin1Char(' ')) {
            const QString word = line.left(line.size() - key.size() - 1);
            if (word == StateWord(FollowUpTelling::Told))
                return FollowUpTelling::Told;
            if (word == StateWord(FollowUpTelling::Due))
                return FollowUpTelling::Due;
        }
    }
    return FollowUpTelling::None;
}

bool SetFollowUpState(const QString &key, FollowUpTelling state)
{
    if (DefaultDataFolder().isEmpty())
        return false;
    bool readable = true;
    QStringList lines = ReadKeys(readable);
    if (!readable)
        return false;
    lines.removeIf([&key](const QString &line) { return line.endsWith(QLatin1Char(' ') + key); });
    if (state != FollowUpTelling::None)
        lines << StateWord(state) + QLatin1Char(' ') + key;
    if (lines.size() > KeptKeys)
        lines = lines.mid(lines.size() - KeptKeys);
    return WritePlainFile(LedgerPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), FileAccess::UserOnly);
}
