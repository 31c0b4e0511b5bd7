#include "data/jet/generalorder.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <sqlite3.h>

#include "data/jet/jettypes.h"
#include "data/jet/tabledef.h"

namespace {

const QCollator &GeneralCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

int CompareUtf16(void *, int leftBytes, const void *left, int rightBytes, const void *right)
{
    const QStringView l(static_cast<const char16_t *>(left), leftBytes / 2);
    const QStringView r(static_cast<const char16_t *>(right), rightBytes / 2);
    return GeneralCompare(l, r);
}

void ResultText(sqlite3_context *context, const QString &text)
{
    sqlite3_result_text16(context, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// The engine's & operator takes a missing value as empty text.
void TextFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        ResultText(context, QString());
        return;
    case SQLITE_INTEGER:
        ResultText(context, QString::number(sqlite3_value_int64(args[0])));
        return;
    case SQLITE_FLOAT:
        ResultText(context, QString::number(sqlite3_value_double(args[0]), 'g', 15));
        return;
    default:
        sqlite3_result_value(context, args[0]);
        return;
    }
}

// ... and shows a date-time in the general date format.
void DateFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        ResultText(context, QString());
        return;
    }
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(args[0]));
    const int bytes = sqlite3_value_bytes16(args[0]);
    const QString stored = QString(reinterpret_cast<const QChar *>(text), bytes / 2);
    const QDateTime value = FromStoredDate(stored);
    ResultText(context, value.isValid() ? GeneralDateText(value) : stored);
}

} // namespace

int GeneralCompare(QStringView left, QStringView right)
{
    const int order = GeneralCollator().compare(left, right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool RegisterGeneralOrder(sqlite3 *handle)
{
    if (sqlite3_create_collation_v2(handle, GeneralCollation, SQLITE_UTF16_ALIGNED, nullptr,
                                    CompareUtf16, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_create_function_v2(handle, "jettext", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                   TextFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(handle, "jetdate", 1, SQLITE_UTF16, nullptr, DateFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}
