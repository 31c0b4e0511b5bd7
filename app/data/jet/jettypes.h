#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "platform/systemformats.h"

// Field type codes, attributes and options of the engine.
namespace JetType {
constexpr int Byte = 2;
constexpr int Long = 4;
constexpr int DateTime = 8;
constexpr int Text = 10;
}
constexpr int dbAutoIncrField = 16;
constexpr int dbOpenExclusive = 1;
constexpr int dbFreeLocks = 1;

// The locale string of a new database: English, General collating order.
inline constexpr const char *dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Where a record sits in its table; a bookmark of a record stays valid while the record lives.
struct Bookmark {
    qint64 row = 0;
    bool isValid() const { return row > 0; }
    bool operator==(const Bookmark &) const = default;
};

// A date-time in the general date format: short date, a blank, long time; the time is left out
// at midnight.
QString GeneralDateText(const QDateTime &value);

// Date/Time values sit in the file as "yyyy-MM-dd HH:mm:ss" text, which sorts as the date-time.
// They are wall-clock values with no zone, read back as zone-free (UTC) date-times.
QString StoredDateText(const QDateTime &value);
QDateTime FromStoredDate(const QString &text);
// The same date and time of day as a zone-free value.
QDateTime WallClock(const QDateTime &value);
