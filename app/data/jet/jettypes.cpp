#include "data/jet/jettypes.h"

#include "platform/systemformats.h"

namespace {
const QString StoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString GeneralDateText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // The formats are looked up once per locale: a long list shows thousands of dates.
    struct Formats {
        QString localeName;
        QString date;
        QString time;
    };
    static Formats formats;
    const QLocale locale = DisplayLocale();
    if (formats.localeName != locale.name() || formats.date.isEmpty()) {
        formats.localeName = locale.name();
        formats.date = ShortDateFormat();
        formats.time = LongTimeFormat();
    }
    QString text = locale.toString(value.date(), formats.date);
    const QTime time = value.time();
    if (time == QTime(0, 0))
        return text;
    return text + QLatin1Char(' ') + locale.toString(time, formats.time);
}

QString StoredDateText(const QDateTime &value)
{
    return value.toString(StoredFormat);
}

QDateTime FromStoredDate(const QString &text)
{
    // The file's date-times are wall-clock values with no zone: read in local time, one in the
    // hour a daylight-saving change skips would be invalid.
    if (text.size() != StoredFormat.size() || text[10] != QLatin1Char(' '))
        return {};
    return WallClock(QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                               QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC));
}

QDateTime WallClock(const QDateTime &value)
{
    if (!value.date().isValid() || !value.time().isValid())
        return {};
    return QDateTime(value.date(), value.time(), Qt::UTC);
}
