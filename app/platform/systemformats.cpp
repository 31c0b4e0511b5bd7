/*
 * Gives the user's date and time patterns, and texts formatted with them. The text functions use
 * the same patterns the format functions return, so the two agree, and each call builds its locale
 * anew.
 */
#include "platform/systemformats.h"

namespace {

// Drops the time-zone letters (t) that stand outside quoted text.
QString WithoutTimeZone(const QString &format)
{
    // A quote toggles the state and is copied too, so a doubled quote leaves the state as it was.
    // "h:mm:ss AP t" gives "h:mm:ss AP" once the trailing blank is trimmed.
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

} // namespace

QLocale DisplayLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString ShortDateFormat()
{
    return DisplayLocale().dateFormat(QLocale::ShortFormat);
}

QString LongTimeFormat()
{
    return WithoutTimeZone(DisplayLocale().timeFormat(QLocale::LongFormat));
}

QString ShortTimeFormat()
{
    return WithoutTimeZone(DisplayLocale().timeFormat(QLocale::ShortFormat));
}

QString ShortDateText(const QDate &date)
{
    return DisplayLocale().toString(date, ShortDateFormat());
}

QString LongTimeText(const QTime &time)
{
    return DisplayLocale().toString(time, LongTimeFormat());
}

QString ShortTimeText(const QTime &time)
{
    return DisplayLocale().toString(time, ShortTimeFormat());
}
