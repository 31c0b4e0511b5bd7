#pragma once

#include <QTreeWidget>

#include <optional>

class ImageList;

// A list view in report view: items with a key, a text, sub-items and a picture number from
// the list's image lists, sorted by a column when sorting is on.
class ListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);

    void SetImageLists(const ImageList *large, const ImageList *small);
    // Entries with one of these pictures show in the bold form of the list's font.
    void SetBoldPictures(const QList<int> &pictures) { m_boldPictures = pictures; }

    // Adds an item at the end (or in its sorted place when sorting is on).
    QTreeWidgetItem *AddItem(const QString &key, const QString &text, int icon);
    QTreeWidgetItem *ItemByKey(const QString &key) const;
    static QString Key(const QTreeWidgetItem *item);
    int Icon(const QTreeWidgetItem *item) const;
    void SetIcon(QTreeWidgetItem *item, int icon);
    // sortText, when given, is what the column sorts the item by in place of its text.
    void SetSubItem(QTreeWidgetItem *item, int index, const QString &text,
                    const std::optional<QString> &sortText = std::nullopt);

    // The column sorted by (0-based) and the direction; the list sorts itself while sorting
    // is on.
    int SortKey() const { return m_sortKey; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    bool Sorted() const { return m_sorted; }
    void SetSortKey(int column);
    void SetSortOrder(Qt::SortOrder order);
    void SetSorted(bool sorted);

    // The keys of the items in the order the list shows them; of the selected items only.
    QStringList Keys() const;
    QStringList SelectedKeys() const;

private:
    void sortNow();
    int sortedPlace(const QTreeWidgetItem &item, int at) const;
    void placeSorted(QTreeWidgetItem *item);

    const ImageList *m_small = nullptr;
    const ImageList *m_large = nullptr;
    int m_sortKey = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sorted = false;
    QList<int> m_boldPictures;
};
