#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The system's date and time formats as the user's locale gives them.

// The user's locale, or English (United States) where the system names none (the C locale).
QLocale DisplayLocale();

// The short date format and the long time format (without the time zone that Qt's long
// format adds) of DisplayLocale().
QString ShortDateFormat();
QString LongTimeFormat();
QString ShortTimeFormat();

QString ShortDateText(const QDate &date);
QString LongTimeText(const QTime &time);
QString ShortTimeText(const QTime &time);
