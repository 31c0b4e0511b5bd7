#include "text/modtext.h"

#include <vector>

#include "platform/apperror.h"
#include "platform/messagebox.h"

QString StripLeading(const QString &text, const QString &prefix)
{
    // Every text starts with an empty prefix, so the loop below would never end.
    if (prefix.isEmpty())
        return text;
    qsizetype from = 0;
    while (QStringView(text).mid(from).startsWith(prefix))
        from += prefix.size();
    return text.mid(from);
}

QString PopToken(QString &text, const QString &delimiter)
{
    const qsizetype found = text.indexOf(delimiter);
    if (found < 0) {
        QString token = text;
        text.clear();
        return token;
    }
    QString token = text.left(found);
    // Skips one character whatever the delimiter's length: "a,b" gives the token "a" and leaves
    // "b".
    text = text.mid(found + 1);
    return token;
}

QString ReplaceAll(const QString &text, const QString &search, const QString &replacement)
{
    // A replacement that holds the search text would form new occurrences without end, so the text
    // is returned unchanged.
    if (search.isEmpty() || replacement.contains(search))
        return text;
    // One pass with the same result as replacing the first occurrence and searching again from
    // the start: what is already written out holds no occurrence, so the first occurrence of the
    // whole text is the first one to end, and a replacement is read on as if it were input.
    QString result;
    result.reserve(text.size());
    const qsizetype length = search.size();
    const QChar last = search.back();
    // The replacements being read, the innermost last: each one's next position.
    std::vector<qsizetype> replacements;
    qsizetype position = 0;
    for (;;) {
        QChar c;
        if (!replacements.empty()) {
            qsizetype &at = replacements.back();
            if (at == replacement.size()) {
                replacements.pop_back();
                continue;
            }
            c = replacement[at++];
        } else if (position < text.size()) {
            // Only the search text's last character can complete an occurrence: copy up to it.
            qsizetype upTo = text.indexOf(last, position);
            if (upTo < 0)
                upTo = text.size();
            result.append(QStringView(text).sliced(position, upTo - position));
            position = upTo;
            if (position == text.size())
                return result;
            c = text[position++];
        } else {
            return result;
        }
        result.append(c);
        // With "ab" replaced by nothing, "aabb" becomes "a" at the first b; the second b then
        // completes another "ab", and the result is empty.
        if (c == last && result.size() >= length && QStringView(result).right(length) == search) {
            result.chop(length);
            // Queued rather than appended, so that its characters can complete an occurrence with
            // what is already written.
            if (!replacement.isEmpty())
                replacements.push_back(0);
        }
    }
}

QString GetField(const QString &text, int n, const QString &delimiter, int start, const QString &defaultValue)
{
    if (text.isEmpty())
        return defaultValue;
    const QString delim = delimiter.isEmpty() ? QStringLiteral(" ") : delimiter;
    if (n == 0)
        n = 1;
    if (start < 0 || n < 0)
        return defaultValue;
    if (start != 0 && start >= text.size())
        return defaultValue;
    if (start == 0)
        start = 1;

    qsizetype before = 0;
    // In "a,b,c" with n = 2 and start 1, the first round sets after to 2, the comma's 1-based
    // position; the second sets before to 2 and after to 4, so mid(2, 1) gives "b".
    qsizetype after = start;
    for (int k = 1; k <= n; ++k) {
        before = after;
        // Only the last field asked for may lack a delimiter behind it; the end of the text then
        // stands for one.
        const qsizetype found = text.indexOf(delim, before);  // from 1-based position before + 1
        if (found >= 0)
            after = found + 1;
        else if (k < n)
            return defaultValue;
        else
            after = text.size() + 1;
    }
    if (before > 1)
        return text.mid(before, after - 1 - before);
    return text.left(after - 1);
}

QString NextToken(int &start, const QString &text, const QString &delimiter)
{
    if (text.isEmpty()) {
        start = 0;
        return {};
    }
    // One past the end is allowed: a text that ends in its delimiter leaves start there, and the
    // next call gives an empty token and sets start to 0.
    if (start < 1 || start > text.size() + 1) {
        MsgBox(QStringLiteral("Error In String Token Procedure.  ")
                   + StandardErrorText(ErrorNumber::InvalidProcedureCall),
               MsgBoxStyle::OkOnly, AppTitle());
        return {};
    }
    const qsizetype found = text.indexOf(delimiter, start - 1);
    if (found < 0) {
        QString token = text.mid(start - 1);
        start = 0;
        return token;
    }
    QString token = text.mid(start - 1, found + 1 - start);
    start = int(found) + 2;
    return token;
}

QString TrimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    // Stops at from, so a text of blanks alone gives the empty text.
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

QString NumberWithSignSpace(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

namespace {

// Appends the sign at position i, when there is one, and moves past it.
void TakeSign(const QString &text, qsizetype &i, QString &number)
{
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        number += text[i++];
}

// Appends the digits 0 to 9 from position i on and moves past them; true when there was one.
bool TakeDigits(const QString &text, qsizetype &i, QString &number)
{
    const qsizetype from = i;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        number += text[i++];
    return i > from;
}

} // namespace

double NumberAtStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QString number;
    TakeSign(text, i, number);
    bool digits = TakeDigits(text, i, number);
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        number += text[i++];
        digits = TakeDigits(text, i, number) || digits;
    }
    if (!digits)
        return 0;
    if (i < text.size() && QStringLiteral("eEdD").contains(text[i])) {
        // An exponent without digits is no part of the number.
        QString exponent = QStringLiteral("e");
        qsizetype j = i + 1;
        TakeSign(text, j, exponent);
        if (TakeDigits(text, j, exponent))
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}
