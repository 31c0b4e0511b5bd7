#include "data/jet/jettypes.h"

namespace {
const QString StoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Drops the time-zone letters (t) that stand outside quoted text.
QString WithoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}
}

QLocale DisplayLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString GeneralDateText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QLocale locale = DisplayLocale();
    QString text = locale.toString(value.date(), QLocale::ShortFormat);
    const QTime time = value.time();
    if (time == QTime(0, 0))
        return text;
    // The long time of the system, without the time zone that Qt's long format adds.
    const QString timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    return text + QLatin1Char(' ') + locale.toString(time, timeFormat);
}

QString StoredDateText(const QDateTime &value)
{
    return value.toString(StoredFormat);
}

QDateTime FromStoredDate(const QString &text)
{
    return QDateTime::fromString(text, StoredFormat);
}
