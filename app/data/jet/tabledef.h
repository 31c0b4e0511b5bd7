#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "data/jet/jettypes.h"

// A list of definitions with the engine's Append; names match without regard to case.
template <typename T>
class Collection
{
public:
    void Append(const T &item) { m_items.append(item); }
    int Count() const { return int(m_items.size()); }
    const T &operator[](int index) const { return m_items[index]; }
    const T *find(const QString &name) const
    {
        for (const T &item : m_items)
            if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &item;
        return nullptr;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    QList<T> m_items;
};

struct Field {
    QString Name;
    int Type = JetType::Text;
    int Size = 0;          // characters of a Text field; 0 gives the engine's 50
    int Attributes = 0;    // dbAutoIncrField
    bool AllowZeroLength = false;
};

struct Index {
    QString Name;
    bool Unique = false;
    bool Primary = false;
    Collection<Field> Fields;
    Field CreateField(const QString &name) const;
};

struct TableDef {
    QString Name;
    Collection<Field> Fields;
    Collection<Index> Indexes;
    Field CreateField(const QString &name, int type, int size = 0) const;
    Index CreateIndex(const QString &name) const;
};

// The statements that make the table and its indexes in the file. Throws JetError on a
// definition the engine refuses.
QStringList TableDefStatements(const TableDef &table);

// Text between two quote characters, each one within it doubled, as SQL writes a string ('')
// or a name ("").
QString QuotedWith(const QString &text, QChar quote);
// Quotes a name for SQL.
QString QuotedName(const QString &name);

// The collation of text fields: the General order, ignoring case.
inline constexpr const char *GeneralCollation = "GENERAL";
