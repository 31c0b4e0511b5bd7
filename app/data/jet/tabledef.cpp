/*
 * Turns a table definition held in memory into SQLite statements: one CREATE TABLE, then one
 * CREATE INDEX for each index. TableDefStatements drives the work, taking column text from
 * ColumnSql and index columns from FieldList, and quoting names through QuotedName. Nothing here
 * touches a database. A definition that fails a check throws JetError before any statement is
 * returned, so a caller never gets a partial list.
 */
#include "data/jet/tabledef.h"

#include "data/jet/jeterror.h"

namespace {

constexpr int DefaultTextSize = 50;
constexpr int MaxTextSize = 255;

// Joins rule and field name into one quoted name: "size" on field Caller gives "size:Caller", so
// two checks on one column stay distinct.
QString ConstraintName(const char *rule, const Field &field)
{
    return QuotedName(QLatin1String(rule) + QLatin1Char(':') + field.Name);
}

// One column: its type, and the checks that keep the engine's rules for any program that
// writes the file.
QString ColumnSql(const Field &field)
{
    const QString name = QuotedName(field.Name);
    const bool autoIncrement = field.Attributes & dbAutoIncrField;
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column.
    if (autoIncrement && field.Type != JetType::Long)
        throw JetError(JetErrorNumber::InvalidFieldType);
    switch (field.Type) {
    case JetType::Long:
        if (autoIncrement)
            return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        // SQLite's column types do not stop text or fractions from being stored, so typeof refuses
        // them and BETWEEN holds the value to 32 signed bits.
        return name + QStringLiteral(" INTEGER CONSTRAINT ") + ConstraintName("range", field)
            + QStringLiteral(" CHECK (%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647))").arg(name);
    case JetType::Byte:
        return name + QStringLiteral(" TINYINT CONSTRAINT ") + ConstraintName("range", field)
            + QStringLiteral(" CHECK (%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN 0 AND 255))").arg(name);
    case JetType::DateTime:
        // strftime must give back the very same text, so a date without its time is refused; IS
        // makes a malformed date, for which strftime gives NULL, fail rather than pass.
        return name + QStringLiteral(" DATETIME CONSTRAINT ") + ConstraintName("datetime", field)
            + QStringLiteral(" CHECK (%1 IS NULL OR %1 IS strftime('%Y-%m-%d %H:%M:%S', %1))").arg(name);
    case JetType::Text: {
        // Size 0 becomes 50, which allows 100 bytes; the largest, 255, allows 510. A character
        // stored as a surrogate pair counts as two.
        const int size = field.Size == 0 ? DefaultTextSize : field.Size;
        if (size < 1 || size > MaxTextSize)
            throw JetError(JetErrorNumber::InvalidArgument);
        QString sql = name + QStringLiteral(" VARCHAR(%1) COLLATE %2").arg(size).arg(QLatin1String(GeneralCollation))
            + QStringLiteral(" CONSTRAINT ") + ConstraintName("size", field)
            // The file holds UTF-16, two bytes a character: counted so, a NUL ends nothing.
            + QStringLiteral(" CHECK (length(CAST(%1 AS BLOB)) <= %2)").arg(name).arg(2 * size);
        // NULL still passes, because NULL <> '' is NULL and a CHECK fails only on false.
        if (!field.AllowZeroLength)
            sql += QStringLiteral(" CONSTRAINT ") + ConstraintName("zerolength", field)
                + QStringLiteral(" CHECK (%1 <> '')").arg(name);
        return sql;
    }
    default:
        throw JetError(JetErrorNumber::InvalidFieldType);
    }
}

QString FieldList(const Index &index, const TableDef &table)
{
    if (index.Fields.Count() == 0)
        throw JetError(JetErrorNumber::InvalidArgument);
    QStringList names;
    for (const Field &field : index.Fields) {
        if (!table.Fields.find(field.Name))
            throw JetError(JetErrorNumber::ItemNotFound);
        names << QuotedName(field.Name);
    }
    return names.join(QStringLiteral(", "));
}

// Looks the field up in the table because Index::CreateField fills in only a name, leaving
// Attributes at 0.
bool IsAutoIncrementKey(const Index &index, const TableDef &table)
{
    if (index.Fields.Count() != 1)
        return false;
    const Field *field = table.Fields.find(index.Fields[0].Name);
    return field && (field->Attributes & dbAutoIncrField);
}

} // namespace

Field Index::CreateField(const QString &name) const
{
    Field field;
    field.Name = name;
    return field;
}

Field TableDef::CreateField(const QString &name, int type, int size) const
{
    Field field;
    field.Name = name;
    field.Type = type;
    field.Size = size;
    return field;
}

Index TableDef::CreateIndex(const QString &name) const
{
    Index index;
    index.Name = name;
    return index;
}

QString QuotedWith(const QString &text, QChar quote)
{
    QString quoted = text;
    // Doubling comes before the outer quotes are added, or those would be doubled too: a"b becomes
    // "a""b".
    quoted.replace(quote, QString(2, quote));
    return quote + quoted + quote;
}

QString QuotedName(const QString &name)
{
    return QuotedWith(name, QLatin1Char('"'));
}

QStringList TableDefStatements(const TableDef &table)
{
    if (table.Name.trimmed().isEmpty() || table.Fields.Count() == 0)
        throw JetError(JetErrorNumber::InvalidArgument);
    QStringList columns;
    int autoIncrementFields = 0;
    for (const Field &field : table.Fields) {
        // find returns the first match regardless of case, so a later duplicate yields another
        // address. The loop must therefore keep references, not copies.
        if (table.Fields.find(field.Name) != &field)
            throw JetError(JetErrorNumber::InvalidArgument);
        if (field.Attributes & dbAutoIncrField)
            ++autoIncrementFields;
        columns << ColumnSql(field);
    }
    if (autoIncrementFields > 1)
        throw JetError(JetErrorNumber::InvalidFieldType);

    QStringList indexes;
    int primaries = 0;
    // Runs after the field loop because a PRIMARY KEY clause joins the same list, and SQL wants
    // table constraints after the columns.
    for (const Index &index : table.Indexes) {
        if (table.Indexes.find(index.Name) != &index)
            throw JetError(JetErrorNumber::IndexExists);
        const QString fields = FieldList(index, table);
        if (index.Primary) {
            ++primaries;
            // An auto-increment key is the table's row number already.
            if (!IsAutoIncrementKey(index, table))
                columns << QStringLiteral("PRIMARY KEY (%1)").arg(fields);
        }
        // A primary key also gets a unique index under its own name.
        const bool unique = index.Unique || index.Primary;
        indexes << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuotedName(index.Name),
                            QuotedName(table.Name), fields);
    }
    if (primaries > 1)
        throw JetError(JetErrorNumber::InvalidArgument);

    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(QuotedName(table.Name), columns.join(QStringLiteral(", ")));
    // The table comes first, since each index statement refers to it.
    statements << indexes;
    return statements;
}
