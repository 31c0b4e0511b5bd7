#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

#include "data/jet/database.h"
#include "data/jet/jetsql.h"
#include "data/jet/jettypes.h"

struct Connection;

// The data control with its bound list: a database file, a query on it (the record source), and
// one list row per record showing the query's column ListField. Refresh reruns the query and
// reads its first page of rows; the next pages are read as the view scrolls, each from where the
// last one ended along the index of the query's sort field, so that a list costs what it shows,
// whatever the size of the table. A record another program adds or removes further down shows,
// or is gone, when the list reaches it; nothing is listed twice.
class DataControl : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit DataControl(QObject *parent = nullptr);
    ~DataControl() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &path);
    QString RecordSource() const { return m_recordSource; }
    // The query may hold parameters (?), given their values here: a value never becomes
    // part of the query's text.
    void SetRecordSource(const QString &query, const QVariantList &values = {});

    // Runs the record source on the file; with no database name, closes the file and empties
    // the list. Throws JetError, and then shows nothing.
    void Refresh();

    // A table-type recordset on the query's table; SetBookmark(BookmarkAt(row)) makes the
    // record of a row the current one.
    Recordset &GetRecordset();
    // The file the control has open, for the tables beside the query's; throws JetError
    // while none is.
    Database &GetDatabase();
    Bookmark BookmarkAt(int row) const;

    // What a row gives for each role, in place of its list text for the display role and
    // nothing for the others: given the row, the role and the list text. Until the next
    // Refresh a row stays the record it was.
    using RowLook = std::function<QVariant(int row, int role, const QString &text)>;
    void SetRowLook(RowLook look) { m_rowLook = std::move(look); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void closeFile();
    struct Row {
        qint64 key;
        QString text;
    };
    void fetchRows(int count, std::vector<Row> &rows);
    int fetchPage(int count, std::vector<Row> &rows);

    QString m_databaseName;
    QString m_recordSource;
    QVariantList m_sourceValues;
    QString m_listField = QStringLiteral("ListFields");
    Database m_database;
    Recordset m_recordset;
    TranslatedQuery m_query;
    PagePosition m_next;
    bool m_atEnd = true;
    std::vector<Row> m_rows;   // read so far
    RowLook m_rowLook;
};
