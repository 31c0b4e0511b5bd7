#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "data/jet/database.h"
#include "data/jet/jettypes.h"

class QSqlQuery;
struct Connection;

// The data control with its bound list: a database file, a query on it (the record source), and
// one list row per record showing the query's column ListField. Refresh reruns the query; the
// rows are read as the view needs them, and the records the query found are those shown until
// the next Refresh.
class DataControl : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit DataControl(QObject *parent = nullptr);
    ~DataControl() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &path);
    QString RecordSource() const { return m_recordSource; }
    void SetRecordSource(const QString &query);

    // Runs the record source on the file; with no database name, closes the file and empties
    // the list. Throws JetError, and then shows nothing.
    void Refresh();

    // A table-type recordset on the query's table; SetBookmark(BookmarkAt(row)) makes the
    // record of a row the current one.
    Recordset &GetRecordset();
    Bookmark BookmarkAt(int row) const;
    // The number of records the query found (rowCount grows to it as rows are fetched).
    int RecordCount() const { return int(m_keys.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void closeFile();
    void loadKeys(const Connection &connection, const QString &sql);
    void fetchRows(int count);

    QString m_databaseName;
    QString m_recordSource;
    QString m_listField = QStringLiteral("ListFields");
    Database m_database;
    Recordset m_recordset;
    std::unique_ptr<QSqlQuery> m_rowQuery;
    int m_listColumn = -1;
    std::vector<qint64> m_keys;
    QStringList m_rows;    // the texts of the rows fetched so far
};
