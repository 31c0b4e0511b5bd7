#pragma once

#include <QString>
#include <QVariant>

#include <memory>

#include "data/jet/jettypes.h"

struct Connection;

// A table-type recordset: one table read and written through its indexes. Copies share one
// recordset; every method may throw JetError.
class Recordset
{
public:
    Recordset() = default;
    Recordset(std::shared_ptr<Connection> connection, const QString &table);

    bool isOpen() const;
    QString Name() const;

    // The current index, by which Seek finds records.
    QString Index() const;
    void SetIndex(const QString &name);
    // Makes the first record in index order that meets the comparison ("=", ">=", ">", "<=",
    // "<") with the key the current one; NoMatch tells whether there was none.
    void Seek(const QString &comparison, const QVariant &key);
    bool NoMatch() const;
    // Makes the next record in the order of the current index the current one; past the last
    // there is no current record and Eof tells so.
    void MoveNext();
    // The engine's EOF, a name the C library keeps for itself.
    bool Eof() const;

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    // Removes the current record; there is no current record afterwards.
    void Delete();
    Bookmark LastModified() const;
    Bookmark GetBookmark() const;
    void SetBookmark(const Bookmark &bookmark);

    // A missing value is a null QVariant; Date/Time values are QDateTime, numbers int.
    QVariant Value(const QString &field) const;
    // Only between AddNew or Edit and Update.
    void SetValue(const QString &field, const QVariant &value);

    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldType(const QString &field) const;
    int FieldSize(const QString &field) const;

    void Close();

    struct Data;

private:
    Data &data() const;
    std::shared_ptr<Data> d;
};
