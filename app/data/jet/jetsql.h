#pragma once

#include <QString>

#include <functional>

// A query of the engine's SQL over one table, turned into SQLite's: [names], "texts" and the &
// operator, which joins values as text, a missing value as empty and a date-time in the
// general date format.
struct TranslatedQuery {
    QString table;        // quoted
    QString selectList;
    QString keyFromOn;    // " FROM ..." to the end, as the record numbers are best read
    // The record numbers the query gives, in its order.
    QString keySql() const;
    // Its columns for one record number.
    QString rowSql() const;
};

// fieldType gives the type code of a field of the table, 0 when there is no such field. A table
// name alone stands for all its records. Throws JetError on a query this layer cannot run.
TranslatedQuery TranslateQuery(const QString &query, const std::function<int(const QString &)> &fieldType);

// The one table a query reads, as written.
QString QueryTable(const QString &query);
