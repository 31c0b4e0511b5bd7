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
    const QString text = locale.toString(value.date(), formats.date);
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
    return QDateTime::fromString(text, StoredFormat);
}
