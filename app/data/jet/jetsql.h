#pragma once

#include <QString>

#include <QList>
#include <QVariantList>

#include <functional>

// One field a query sorts by.
struct SortTerm {
    QString column;        // the table's field, quoted and qualified
    bool descending = false;
};

// A query of the engine's SQL over one table, turned into SQLite's: [names], "texts" and the &
// operator, which joins values as text, a missing value as empty and a date-time in the
// general date format. It comes apart into its pieces, so that a list can read it a page at a
// time (see QueryPage).
struct TranslatedQuery {
    QString table;        // quoted
    QString selectList;
    QString where;        // the condition; empty for every record
    QList<SortTerm> order;   // empty: in record-number order
};

// fieldType gives the type code of a field of the table, 0 when there is no such field. A table
// name alone stands for all its records. Throws JetError on a query this layer cannot run.
TranslatedQuery TranslateQuery(const QString &query, const std::function<int(const QString &)> &fieldType);

// The one table a query reads, as written.
QString QueryTable(const QString &query);

// Where the next page of a query's list begins. The records with no value in the first sort
// field are read apart from the others (the phases), so that each page reads along the
// field's index from where the last one ended.
struct PagePosition {
    int phase = 0;
    bool within = false;   // a record of this phase has been read: the fields below are its
    QVariantList values;   // sort fields
    qint64 key = 0;        // record number
};
int PagePhases(const TranslatedQuery &query);

// The next rows of the query, at most rows of them, in its order and then by record number:
// the columns are the record number, the sort fields, and then the query's own.
struct PageSql {
    QString sql;
    QVariantList binds;   // for the ?s in order
};
PageSql QueryPage(const TranslatedQuery &query, const PagePosition &at, int rows);
