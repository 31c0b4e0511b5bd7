/*
 * Turns text the user typed into a date with time, or into a number, and yields no value when the
 * text does not fit. DateValue tries a pattern for numeric dates first: NumericDate assigns the
 * parts by the user's short date order and ClockTime reads the time. Other text goes to the
 * locale's own long and short formats. The helpers report failure as an invalid QDate or QTime,
 * which DateValue tests once before it builds the result.
 */
#include "data/datevalue.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

#include "data/jet/jettypes.h"

namespace {

enum Part { Day, Month, Year };

// The order of day, month and year in the user's short date.
std::array<Part, 3> DateOrder()
{
    const QString format = DisplayLocale().dateFormat(QLocale::ShortFormat);
    std::array<std::pair<qsizetype, Part>, 3> found{{
        {format.indexOf(QLatin1Char('d')), Day},
        {format.indexOf(QLatin1Char('M')), Month},
        {format.indexOf(QLatin1Char('y')), Year},
    }};
    // A part the format lacks gets a position past any real one, so it sorts last, in the order
    // day, month, year.
    for (auto &entry : found)
        if (entry.first < 0)
            entry.first = 1000 + entry.second;
    // Pairs compare by position first: "M/d/yy" has M at 0, d at 2 and y at 4, which gives Month,
    // Day, Year.
    std::sort(found.begin(), found.end());
    return {found[0].second, found[1].second, found[2].second};
}

int FullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    // One or two digits take a century: "29" gives 2029, "30" gives 1930.
    return year < 30 ? 2000 + year : 1900 + year;
}

// Numbers of a date with two or three parts, in the user's order (a four-digit first part
// begins with the year).
QDate NumericDate(const QStringList &parts)
{
    std::array<Part, 3> order = DateOrder();
    if (parts.size() == 3 && parts[0].size() > 2)
        order = {Year, Month, Day};
    int day = 0, month = 0, year = QDate::currentDate().year();
    int given = 0;
    for (Part part : order) {
        // With two parts the year's place is passed over without using up a part, and the current
        // year stays.
        if (part == Year && parts.size() == 2)
            continue;
        const QString &digits = parts[given++];
        if (part == Day)
            day = digits.toInt();
        else if (part == Month)
            month = digits.toInt();
        else
            year = FullYear(digits);
    }
    // FullYear gives such a year only for three or four digits with leading zeros, as in "0096".
    if (year < 100)
        return {};
    return QDate(year, month, day);
}

QTime ClockTime(const QRegularExpressionMatch &match)
{
    int hour = match.captured(QStringLiteral("hour")).toInt();
    const int minute = match.captured(QStringLiteral("minute")).toInt();
    const int second = match.captured(QStringLiteral("second")).toInt();
    const QString half = match.captured(QStringLiteral("half")).toUpper();
    if (!half.isEmpty()) {
        // A half-day mark needs a 12-hour clock: "14:35 PM" is refused, "2:35 PM" gives 14:35,
        // "12:10 AM" gives 0:10.
        if (hour > 12)
            return {};
        if (half.startsWith(QLatin1Char('P')) && hour < 12)
            hour += 12;
        else if (half.startsWith(QLatin1Char('A')) && hour == 12)
            hour = 0;
    }
    return QTime(hour, minute, second);
}

} // namespace

std::optional<QDateTime> DateValue(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?<date>\d{1,4}(?<sep>[/.\-])\d{1,2}(?:\k<sep>\d{1,4})?)\.?)"
        R"((?:\s+(?<hour>\d{1,2}):(?<minute>\d{1,2})(?::(?<second>\d{1,2}))?\s*(?<half>[AaPp][Mm]?)?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    QDate date;
    QTime time(0, 0);
    if (match.hasMatch()) {
        const QString separator = match.captured(QStringLiteral("sep"));
        date = NumericDate(match.captured(QStringLiteral("date")).split(separator));
        if (match.hasCaptured(QStringLiteral("hour")))
            time = ClockTime(match);
    } else {
        // A date written as the user's locale writes it in full ("Tuesday, May 14, 1996").
        const QLocale locale = DisplayLocale();
        date = locale.toDate(text.trimmed(), QLocale::LongFormat);
        if (!date.isValid())
            date = locale.toDate(text.trimmed(), QLocale::ShortFormat);
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<double> NumericValue(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString number = text.trimmed();
    // Only e is known to the conversion as an exponent sign: "1.5D3" becomes "1.5e3", which is
    // 1500.
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
