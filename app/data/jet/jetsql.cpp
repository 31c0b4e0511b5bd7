/*
 * Turns a query of the engine's SQL over one table into SQLite's, and builds the SQL that reads
 * its records a page at a time. Tokens cuts the query up, and the steps after it work on that
 * list, so they need no second look at quotes or brackets. TranslateQuery checks the shape and
 * cuts the list at FROM, WHERE and ORDER BY into a TranslatedQuery. QueryPage joins those pieces
 * with a condition for the place where the last page ended. The ?s of that condition and the
 * values in binds are made side by side and must stay in the same order.
 */
#include "data/jet/jetsql.h"

#include <QList>

#include "data/jet/jeterror.h"
#include "data/jet/jettypes.h"
#include "data/jet/tabledef.h"

namespace {

// Keywords, numbers and dotted names are all Word; only what stood in brackets is a Name. Concat
// is apart from Other because its neighbours have to change along with it.
enum class Kind { Space, Name, Word, Text, Concat, Other };

struct Token {
    Kind kind;
    QString text;   // a Name without its brackets, a Text without its quotes
};

JetError SyntaxError(const QString &query)
{
    return JetError(JetErrorNumber::QuerySyntax, QStringLiteral("Syntax error in query expression '%1'.").arg(query));
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Blanks are kept as tokens, so that the pieces can be put together again with their spacing. A
// bracket or quote that never closes throws.
QList<Token> Tokens(const QString &query)
{
    QList<Token> tokens;
    int i = 0;
    const int n = int(query.size());
    while (i < n) {
        const QChar c = query[i];
        int j = i + 1;
        if (c.isSpace()) {
            while (j < n && query[j].isSpace())
                ++j;
            tokens.append({Kind::Space, query.mid(i, j - i)});
        } else if (c == QLatin1Char('[')) {
            j = int(query.indexOf(QLatin1Char(']'), i));
            if (j < 0)
                throw SyntaxError(query);
            tokens.append({Kind::Name, query.mid(i + 1, j - i - 1)});
            ++j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            for (;;) {
                if (j >= n)
                    throw SyntaxError(query);
                if (query[j] == c) {
                    // A doubled quote stands for one quote in the text: 'it''s' gives it's. The
                    // other kind of quote needs no doubling and is copied below.
                    if (j + 1 < n && query[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                text += query[j++];
            }
            tokens.append({Kind::Text, text});
        } else if (IsWordChar(c)) {
            while (j < n && IsWordChar(query[j]))
                ++j;
            // Jobs.* is one word: the dot was read as a word character, and a star right after it
            // is taken along. Elsewhere a star is a token of its own.
            if (query[j - 1] == QLatin1Char('.') && j < n && query[j] == QLatin1Char('*'))
                ++j;
            tokens.append({Kind::Word, query.mid(i, j - i)});
        } else if (c == QLatin1Char('&')) {
            tokens.append({Kind::Concat, QStringLiteral("&")});
        } else {
            tokens.append({Kind::Other, QString(c)});
        }
        i = j;
    }
    return tokens;
}

// Both kinds of quoted text become single-quoted, since SQLite takes double quotes for names. A
// quote inside is doubled again.
QString TextLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool IsNumber(const QString &word)
{
    bool ok = false;
    word.toDouble(&ok);
    return ok;
}

// The bare name to look a type up by: the word Jobs.Name gives Name, while a bracketed name is
// taken whole, dots included.
QString FieldOf(const Token &token)
{
    return token.kind == Kind::Name ? token.text : token.text.section(QLatin1Char('.'), -1);
}

// Words pass unchanged, which is how keywords, function names and numbers come through.
QString Plain(const Token &token)
{
    switch (token.kind) {
    case Kind::Name:
        return QuotedName(token.text);
    case Kind::Text:
        return TextLiteral(token.text);
    case Kind::Concat:
        return QStringLiteral("||");
    default:
        return token.text;
    }
}

// One operand of &, as text the way the engine joins it.
QString Operand(const Token &token, const std::function<int(const QString &)> &fieldType, const QString &query)
{
    // Literals are never missing and are joined as they stand. Fields go through a function,
    // because in SQLite a NULL on either side makes the whole || NULL.
    if (token.kind == Kind::Text || (token.kind == Kind::Word && IsNumber(token.text)))
        return Plain(token);
    // An expression in parentheses beside an & ends here, as the neighbour is then the parenthesis
    // itself.
    if (token.kind != Kind::Name && token.kind != Kind::Word)
        throw SyntaxError(query);
    // A name that fieldType doesn't know gives 0 and is joined as text, not refused.
    const char *function = fieldType(FieldOf(token)) == JetType::DateTime ? "jetdate" : "jettext";
    return QLatin1String(function) + QLatin1Char('(') + Plain(token) + QLatin1Char(')');
}

bool IsWord(const Token &token, const char *word)
{
    return token.kind == Kind::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Translates the tokens from one index up to, but not including, another. With two text fields,
// [First] & " " & [Last] becomes jettext(First) || ' ' || jettext(Last), the names quoted.
QString Joined(const QList<Token> &tokens, qsizetype from, qsizetype to,
               const std::function<int(const QString &)> &fieldType, const QString &query)
{
    // The neighbours of each & become operands.
    QList<int> solid;
    for (qsizetype i = from; i < to; ++i)
        if (tokens[i].kind != Kind::Space)
            solid << int(i);
    // Indexed by the place in the whole token list, not in the slice, to match the numbers in
    // solid.
    QList<bool> operand(tokens.size(), false);
    for (int k = 0; k < solid.size(); ++k) {
        if (tokens[solid[k]].kind != Kind::Concat)
            continue;
        if (k == 0 || k + 1 == solid.size())
            throw SyntaxError(query);
        // The middle one of a & b & c is marked twice, which changes nothing. In a & & b an &
        // itself gets marked, and Operand refuses it.
        operand[solid[k - 1]] = true;
        operand[solid[k + 1]] = true;
    }
    QString sql;
    for (qsizetype i = from; i < to; ++i) {
        sql += operand[i] ? Operand(tokens[i], fieldType, query) : Plain(tokens[i]);
    }
    return sql;
}

// Gives tokens.size() when only blanks are left, so the result has to be checked before it is used
// as an index.
qsizetype NextSolid(const QList<Token> &tokens, qsizetype i)
{
    while (i < tokens.size() && tokens[i].kind == Kind::Space)
        ++i;
    return i;
}

// The first top-level occurrence of a word from a token on, or the end.
qsizetype TopLevelWord(const QList<Token> &tokens, qsizetype from, const char *word)
{
    // Only words at depth 0 count, so the FROM of a subquery in parentheses is passed over. A
    // bracketed [From] can't match either, as it is no Word.
    int depth = 0;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Other && tokens[i].text == QLatin1String("("))
            ++depth;
        else if (tokens[i].kind == Kind::Other && tokens[i].text == QLatin1String(")"))
            --depth;
        else if (depth == 0 && IsWord(tokens[i], word))
            return i;
    }
    return tokens.size();
}

qsizetype TopLevelFrom(const QList<Token> &tokens)
{
    const qsizetype from = TopLevelWord(tokens, 0, "FROM");
    return from < tokens.size() ? from : -1;
}

// "ORDER BY field [ASC|DESC], ...": the fields of the table a list is paged by. An expression
// has no index to page by, and is beyond this layer.
QList<SortTerm> SortTerms(const QList<Token> &tokens, qsizetype order, const QString &table,
                          const std::function<int(const QString &)> &fieldType, const QString &query)
{
    const qsizetype by = NextSolid(tokens, order + 1);
    if (by >= tokens.size() || !IsWord(tokens[by], "BY"))
        throw SyntaxError(query);
    QList<SortTerm> terms;
    QList<qsizetype> solid;
    // Closes one term from the tokens gathered since the last comma: a field, then perhaps ASC or
    // DESC. Anything longer, such as a + b, is refused, and so is the empty term that a trailing
    // comma leaves.
    auto addTerm = [&] {
        if (solid.isEmpty() || solid.size() > 2)
            throw SyntaxError(query);
        const Token &field = tokens[solid[0]];
        if ((field.kind != Kind::Name && field.kind != Kind::Word) || fieldType(FieldOf(field)) == 0)
            throw SyntaxError(query);
        // A bare name in ORDER BY could be taken for an alias of the select list; one qualified by
        // the table can't.
        SortTerm term{table + QLatin1Char('.') + QuotedName(FieldOf(field)), false};
        if (solid.size() == 2) {
            if (IsWord(tokens[solid[1]], "DESC"))
                term.descending = true;
            else if (!IsWord(tokens[solid[1]], "ASC"))
                throw SyntaxError(query);
        }
        terms << term;
        solid.clear();
    };
    for (qsizetype i = by + 1; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Space)
            continue;
        if (tokens[i].kind == Kind::Other && tokens[i].text == QLatin1String(","))
            addTerm();
        else
            solid << i;
    }
    addTerm();
    return terms;
}

// A table name alone becomes a SELECT of all its records, so that the rest has one form to deal
// with: Order Lines gives SELECT * FROM [Order Lines], the brackets holding the blank.
QString SelectText(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        return trimmed;
    QString name = trimmed;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return QStringLiteral("SELECT * FROM [%1]").arg(name);
}

} // namespace

// Finds the table and checks what follows it; TranslateQuery relies on both. After the table only
// the end, WHERE or ORDER may come, so a comma, a JOIN or an alias throws.
QString QueryTable(const QString &query)
{
    const QList<Token> tokens = Tokens(SelectText(query));
    const qsizetype from = TopLevelFrom(tokens);
    if (from < 0)
        throw SyntaxError(query);
    const qsizetype table = NextSolid(tokens, from + 1);
    if (table >= tokens.size() || (tokens[table].kind != Kind::Name && tokens[table].kind != Kind::Word))
        throw SyntaxError(query);
    const qsizetype after = NextSolid(tokens, table + 1);
    // One table only: a list or a join is beyond this layer.
    if (after < tokens.size() && !IsWord(tokens[after], "WHERE") && !IsWord(tokens[after], "ORDER"))
        throw SyntaxError(query);
    return tokens[table].text;
}

TranslatedQuery TranslateQuery(const QString &query, const std::function<int(const QString &)> &fieldType)
{
    const QString select = SelectText(query);
    const QList<Token> tokens = Tokens(select);
    const qsizetype from = TopLevelFrom(tokens);
    // Once a FROM is known to exist there is a first solid token to look at, so the order of these
    // two tests matters.
    if (from < 0 || !IsWord(tokens[NextSolid(tokens, 0)], "SELECT"))
        throw SyntaxError(query);
    TranslatedQuery translated;
    translated.table = QuotedName(QueryTable(query));
    const qsizetype listStart = NextSolid(tokens, 0) + 1;
    translated.selectList = Joined(tokens, listStart, from, fieldType, query).trimmed();

    // QueryTable has checked that only WHERE or ORDER BY follow the table.
    const qsizetype afterTable = NextSolid(tokens, NextSolid(tokens, from + 1) + 1);
    qsizetype order = tokens.size();
    if (afterTable < tokens.size() && IsWord(tokens[afterTable], "WHERE")) {
        // The condition runs up to the first ORDER outside parentheses, or to the end.
        order = TopLevelWord(tokens, afterTable + 1, "ORDER");
        translated.where = Joined(tokens, afterTable + 1, order, fieldType, query).trimmed();
        if (translated.where.isEmpty())
            throw SyntaxError(query);
    } else {
        order = afterTable;
    }
    if (order < tokens.size())
        translated.order = SortTerms(tokens, order, translated.table, fieldType, query);
    return translated;
}

namespace {

// The records after the one last read, by the sort fields from the index-th on and then the
// record number, a missing value sorting below every other as the engine sorts it. The first
// field has been dealt with by the phase.
QString After(const TranslatedQuery &query, const PagePosition &at, int index, QVariantList &binds)
{
    // The row number runs the way of the last sort field, as in QueryPage's ORDER BY. If the two
    // disagreed, records with equal sort fields would be skipped or read twice.
    const bool descending = query.order.isEmpty() ? false : query.order.last().descending;
    if (index == query.order.size()) {
        binds << at.key;
        return query.table + (descending ? QLatin1String(".rowid < ?") : QLatin1String(".rowid > ?"));
    }
    const SortTerm &term = query.order[index];
    const QVariant &value = at.values[index];
    QString strict;
    QString equal;
    // Ascending, every record with a value follows one without. Descending, the missing ones come
    // last, so only ties can follow and strict stays empty.
    if (value.isNull()) {
        if (!term.descending)
            strict = term.column + QLatin1String(" IS NOT NULL");
        equal = term.column + QLatin1String(" IS NULL");
    } else {
        // One value for the ? in strict and one for the ? in equal; the call below adds those of
        // rest. That is also their order in the finished text.
        binds << value;
        strict = term.descending ? QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(term.column) : term.column + QLatin1String(" > ?");
        binds << value;
        equal = term.column + QLatin1String(" = ?");
    }
    const QString rest = After(query, at, index + 1, binds);
    const QString tie = QStringLiteral("(%1 AND %2)").arg(equal, rest);
    return strict.isEmpty() ? tie : QStringLiteral("(%1 OR %2)").arg(strict, tie);
}

// Where the records of a phase begin, or where the next ones are: the first sort field is
// bounded on its own, so that the page is read along its index from there.
QString PhaseCondition(const TranslatedQuery &query, const PagePosition &at, QVariantList &binds)
{
    if (query.order.isEmpty())
        return at.within ? After(query, at, 0, binds) : QString();
    const SortTerm &first = query.order.first();
    // A missing value sorts first: the records without one come first when ascending.
    const bool withoutValue = (at.phase == 0) != first.descending;
    // Ascending, phase 0 reads the records without a value and phase 1 the others; descending, it
    // is the other way round.
    if (withoutValue) {
        const QString phase = first.column + QLatin1String(" IS NULL");
        return at.within ? phase + QLatin1String(" AND ") + After(query, at, 1, binds) : phase;
    }
    if (!at.within)
        return first.column + QLatin1String(" IS NOT NULL");
    // The outer bound repeats what the brackets imply, but as a plain range it lets SQLite seek in
    // the index. Sorted by Name, after Ada in record 7, this gives Name >= ? AND (Name > ? OR
    // rowid > ?) with Ada, Ada, 7. A comparison with a missing value is never true, so no IS NOT
    // NULL is needed.
    binds << at.values.first() << at.values.first();
    const QString rest = After(query, at, 1, binds);
    return first.descending ? QStringLiteral("%1 <= ? AND (%1 < ? OR %2)").arg(first.column, rest)
                            : QStringLiteral("%1 >= ? AND (%1 > ? OR %2)").arg(first.column, rest);
}

} // namespace

// A page stays within one phase, so a short or empty page ends the list only in the last phase.
int PagePhases(const TranslatedQuery &query)
{
    return query.order.isEmpty() ? 1 : 2;
}

PageSql QueryPage(const TranslatedQuery &query, const PagePosition &at, int rows)
{
    PageSql page;
    // The row number and sort fields come first, so that each row holds what the next PagePosition
    // needs, at places that don't depend on the select list.
    QString columns = query.table + QLatin1String(".rowid");
    QString order;
    for (const SortTerm &term : query.order) {
        columns += QLatin1String(", ") + term.column;
        order += term.column + (term.descending ? QLatin1String(" DESC, ") : QLatin1String(", "));
    }
    const bool descending = !query.order.isEmpty() && query.order.last().descending;
    // An index keeps equal entries in row-number order, and read backwards it gives them
    // descending. Following the last field's direction lets SQLite read along the index instead of
    // sorting.
    order += query.table + (descending ? QLatin1String(".rowid DESC") : QLatin1String(".rowid"));
    QStringList conditions;
    // Without the brackets an OR in the query's condition would escape the phase: a OR b AND c
    // means a OR (b AND c).
    if (!query.where.isEmpty())
        conditions << QLatin1Char('(') + query.where + QLatin1Char(')');
    const QString phase = PhaseCondition(query, at, page.binds);
    if (!phase.isEmpty())
        conditions << phase;
    page.sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(columns, query.selectList, query.table);
    if (!conditions.isEmpty())
        page.sql += QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "));
    page.sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(order).arg(rows);
    return page;
}
