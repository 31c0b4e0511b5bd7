#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A date and time as the user types them on the slip ("5/14/96 2:35 PM", "14.05.1996 14:35:00"),
// read in the order of the user's short date, the way the system's date conversion reads them:
// a two-digit year is 1930 to 2029, a time alone is no date. The value has no zone (it is a
// wall-clock time), so a time that a daylight-saving change skips is kept as written. No value
// when the text is not a date.
std::optional<QDateTime> DateValue(const QString &text);

// A text as the system reads a number: blanks around it allowed, decimal point, exponent. No
// value when it is not a number.
std::optional<double> NumericValue(const QString &text);
