#include "data/jet/generalorder.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <sqlite3.h>


#include "data/jet/jettypes.h"
#include "data/jet/tabledef.h"

namespace {

bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t AsciiFolded(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

int Sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The letters decomposed and case folded, so that one text typed two ways is one text.
QString FoldedLetters(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_D).toCaseFolded();
}

// The base letters of one character: decomposed, case folded, accents dropped. Each is worked
// out once; a file of names uses few characters.
const QString &BaseOf(char32_t codePoint)
{
    thread_local QHash<char32_t, QString> known;
    auto found = known.constFind(codePoint);
    if (found != known.constEnd())
        return *found;
    const QString folded = FoldedLetters(QString::fromUcs4(&codePoint, 1));
    QString base;
    for (const QChar c : folded)
        if (!c.isMark())
            base += c;
    return *known.insert(codePoint, base);
}

// Reads a text's base letters one UTF-16 unit at a time; -1 at the end.
class BaseLetters
{
public:
    explicit BaseLetters(QStringView text) : m_text(text) {}

    int next()
    {
        for (;;) {
            if (m_pendingAt < m_pending.size())
                return m_pending[m_pendingAt++].unicode();
            if (m_at >= m_text.size())
                return -1;
            const char16_t c = m_text[m_at].unicode();
            if (c < 0x80) {
                ++m_at;
                return AsciiFolded(c);
            }
            char32_t codePoint = c;
            if (QChar::isHighSurrogate(c) && m_at + 1 < m_text.size() && m_text[m_at + 1].isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(c, m_text[m_at + 1].unicode());
                ++m_at;
            }
            ++m_at;
            m_pending = BaseOf(codePoint);
            m_pendingAt = 0;
        }
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    QString m_pending;
    qsizetype m_pendingAt = 0;
};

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

// Text is ordered by its base letters first (so "Ölund" sorts with the O's and "JONES" with
// "Jones"), then by its case-folded letters (so an accent still makes another name). Unicode
// keeps decompositions and case folding stable, so an index sorted today stays in order.
int GeneralCompare(QStringView left, QStringView right)
{
    BaseLetters l(left);
    BaseLetters r(right);
    for (;;) {
        const int a = l.next();
        const int b = r.next();
        if (a != b)
            return a < b ? -1 : 1;
        if (a < 0)
            break;
    }
    if (IsAscii(left) && IsAscii(right))
        return 0;
    return Sign(FoldedLetters(left).compare(FoldedLetters(right)));
}

bool BeginsWithBaseLetters(QStringView text, QStringView prefix)
{
    BaseLetters t(text);
    BaseLetters p(prefix);
    for (;;) {
        const int letter = p.next();
        if (letter < 0)
            return true;
        if (t.next() != letter)
            return false;
    }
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
