#include "data/jet/jetsql.h"

#include <QList>

#include "data/jet/jeterror.h"
#include "data/jet/jettypes.h"
#include "data/jet/tabledef.h"

namespace {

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

bool IsNumber(const QString &word)
{
    bool ok = false;
    word.toDouble(&ok);
    return ok;
}

QString FieldOf(const Token &token)
{
    return token.kind == Kind::Name ? token.text : token.text.section(QLatin1Char('.'), -1);
}

QString Plain(const Token &token)
{
    switch (token.kind) {
    case Kind::Name:
        return QuotedName(token.text);
    case Kind::Text:
        return QuotedWith(token.text, QLatin1Char('\''));
    case Kind::Concat:
        return QStringLiteral("||");
    default:
        return token.text;
    }
}

// One operand of &, as text the way the engine joins it.
QString Operand(const Token &token, const std::function<int(const QString &)> &fieldType, const QString &query)
{
    if (token.kind == Kind::Text || (token.kind == Kind::Word && IsNumber(token.text)))
        return Plain(token);
    if (token.kind != Kind::Name && token.kind != Kind::Word)
        throw SyntaxError(query);
    const char *function = fieldType(FieldOf(token)) == JetType::DateTime ? "jetdate" : "jettext";
    return QLatin1String(function) + QLatin1Char('(') + Plain(token) + QLatin1Char(')');
}

bool IsWord(const Token &token, const char *word)
{
    return token.kind == Kind::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString Joined(const QList<Token> &tokens, qsizetype from, qsizetype to,
               const std::function<int(const QString &)> &fieldType, const QString &query,
               const QList<qsizetype> &unindexed = {})
{
    // The neighbours of each & become operands.
    QList<int> solid;
    for (qsizetype i = from; i < to; ++i)
        if (tokens[i].kind != Kind::Space)
            solid << int(i);
    QList<bool> operand(tokens.size(), false);
    for (int k = 0; k < solid.size(); ++k) {
        if (tokens[solid[k]].kind != Kind::Concat)
            continue;
        if (k == 0 || k + 1 == solid.size())
            throw SyntaxError(query);
        operand[solid[k - 1]] = true;
        operand[solid[k + 1]] = true;
    }
    QString sql;
    for (qsizetype i = from; i < to; ++i) {
        if (unindexed.contains(i))
            sql += QLatin1Char('+');
        sql += operand[i] ? Operand(tokens[i], fieldType, query) : Plain(tokens[i]);
    }
    return sql;
}

qsizetype TopLevelFrom(const QList<Token> &tokens)
{
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Other && tokens[i].text == QLatin1String("("))
            ++depth;
        else if (tokens[i].kind == Kind::Other && tokens[i].text == QLatin1String(")"))
            --depth;
        else if (depth == 0 && IsWord(tokens[i], "FROM"))
            return i;
    }
    return -1;
}

qsizetype NextSolid(const QList<Token> &tokens, qsizetype i)
{
    while (i < tokens.size() && tokens[i].kind == Kind::Space)
        ++i;
    return i;
}

// Where a query both picks records and sorts them, reading the table through and sorting the
// few it keeps beats visiting every record in index order: the first token of each sort term,
// so that the sort takes no index.
QList<qsizetype> SortTermsToUnindex(const QList<Token> &tokens, qsizetype from)
{
    bool filtered = false;
    QList<qsizetype> terms;
    int depth = 0;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.kind == Kind::Other && token.text == QLatin1String("("))
            ++depth;
        else if (token.kind == Kind::Other && token.text == QLatin1String(")"))
            --depth;
        if (depth != 0)
            continue;
        if (IsWord(token, "WHERE")) {
            filtered = true;
        } else if (IsWord(token, "ORDER")) {
            const qsizetype by = NextSolid(tokens, i + 1);
            if (by >= tokens.size() || !IsWord(tokens[by], "BY"))
                return {};
            i = NextSolid(tokens, by + 1);
            if (i < tokens.size())
                terms << i;
        } else if (!terms.isEmpty() && token.kind == Kind::Other && token.text == QLatin1String(",")) {
            const qsizetype next = NextSolid(tokens, i + 1);
            if (next < tokens.size())
                terms << next;
        }
    }
    return filtered ? terms : QList<qsizetype>();
}

QString SelectText(const QString &query)
{
    QString trimmed = query.trimmed();
    if (trimmed.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        return trimmed;
    QString name = trimmed;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return QStringLiteral("SELECT * FROM [%1]").arg(name);
}

} // namespace

QString TranslatedQuery::keySql() const
{
    return QStringLiteral("SELECT %1.rowid").arg(table) + keyFromOn;
}

QString TranslatedQuery::rowSql() const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid = ?").arg(selectList, table);
}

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
    if (from < 0 || !IsWord(tokens[NextSolid(tokens, 0)], "SELECT"))
        throw SyntaxError(query);
    TranslatedQuery translated;
    translated.table = QuotedName(QueryTable(query));
    const qsizetype listStart = NextSolid(tokens, 0) + 1;
    translated.selectList = Joined(tokens, listStart, from, fieldType, query).trimmed();
    translated.keyFromOn = QLatin1Char(' ')
        + Joined(tokens, from, tokens.size(), fieldType, query, SortTermsToUnindex(tokens, from));
    return translated;
}
