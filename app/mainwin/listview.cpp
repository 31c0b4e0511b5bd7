#include "mainwin/listview.h"

#include <QHeaderView>

#include "mainwin/imagelist.h"

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
constexpr int SortRole = Qt::UserRole + 2;

// The list compares texts without regard to letter case; a column whose cells carry a text to
// sort by (a date written the way it reads) compares that instead.
int CompareTexts(const QTreeWidgetItem &a, const QTreeWidgetItem &b, int column)
{
    const QVariant left = a.data(column, SortRole);
    const QVariant right = b.data(column, SortRole);
    if (left.isValid() && right.isValid())
        return QString::compare(left.toString(), right.toString(), Qt::CaseSensitive);
    return QString::compare(a.text(column), b.text(column), Qt::CaseInsensitive);
}

class ListItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return CompareTexts(*this, other, treeWidget() ? treeWidget()->sortColumn() : 0) < 0;
    }
};

} // namespace

ListView::ListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
}

void ListView::SetImageLists(const ImageList *large, const ImageList *small)
{
    m_large = large;
    m_small = small;
    if (m_small)
        setIconSize(m_small->imageSize());
}

QTreeWidgetItem *ListView::AddItem(const QString &key, const QString &text, int icon)
{
    auto *item = new ListItem;
    item->setData(0, KeyRole, key);
    item->setText(0, text);
    SetIcon(item, icon);
    if (m_sorted)
        insertTopLevelItem(sortedPlace(*item, topLevelItemCount()), item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *ListView::ItemByKey(const QString &key) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (Key(item) == key)
            return item;
    }
    return nullptr;
}

QString ListView::Key(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

int ListView::Icon(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, IconRole).toInt() : 0;
}

void ListView::SetIcon(QTreeWidgetItem *item, int icon)
{
    item->setData(0, IconRole, icon);
    item->setIcon(0, m_small ? m_small->picture(icon) : QIcon());
    // Only the weight, so that the entry keeps the rest of the list's font.
    const bool bold = m_boldPictures.contains(icon);
    if (!bold && !item->data(0, Qt::FontRole).isValid())
        return;
    QFont weight;
    weight.setBold(true);
    for (int column = 0; column < columnCount(); ++column)
        item->setData(column, Qt::FontRole, bold ? QVariant(weight) : QVariant());
}

void ListView::SetSubItem(QTreeWidgetItem *item, int index, const QString &text, const std::optional<QString> &sortText)
{
    item->setData(index, SortRole, sortText ? QVariant(*sortText) : QVariant());
    item->setText(index, text);
    if (m_sorted && index == m_sortKey)
        placeSorted(item);
}

void ListView::SetSortKey(int column)
{
    m_sortKey = column;
    if (m_sorted)
        sortNow();
}

void ListView::SetSortOrder(Qt::SortOrder order)
{
    m_sortOrder = order;
    if (m_sorted)
        sortNow();
}

void ListView::SetSorted(bool sorted)
{
    m_sorted = sorted;
    header()->setSortIndicatorShown(sorted);
    if (m_sorted)
        sortNow();
}

QStringList ListView::Keys() const
{
    QStringList keys;
    for (int i = 0; i < topLevelItemCount(); ++i)
        keys.append(Key(topLevelItem(i)));
    return keys;
}

QStringList ListView::SelectedKeys() const
{
    QStringList keys;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected())
            keys.append(Key(topLevelItem(i)));
    }
    return keys;
}

void ListView::sortNow()
{
    sortItems(m_sortKey, m_sortOrder);
}

// The others being in order already, a stable sort puts the item after those that sort before
// it and, among its equals, where it stands now. `at` is its index, or the count for an item not
// in the list yet. Filling a sorted list item by item so costs a search each, not a sort.
int ListView::sortedPlace(const QTreeWidgetItem &item, int at) const
{
    const int total = topLevelItemCount();
    const int count = at < total ? total - 1 : total;
    // Negative: the other item at i (counted without this one) sorts before it.
    auto order = [&](int i) {
        const QTreeWidgetItem &other = *topLevelItem(i < at ? i : i + 1);
        return m_sortOrder == Qt::AscendingOrder ? CompareTexts(other, item, m_sortKey) : CompareTexts(item, other, m_sortKey);
    };
    auto firstNotBelow = [&](int limit) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (order(middle) < limit)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    return qBound(firstNotBelow(0), at, firstNotBelow(1));
}

void ListView::placeSorted(QTreeWidgetItem *item)
{
    const int at = indexOfTopLevelItem(item);
    const int place = sortedPlace(*item, at);
    if (place == at)
        return;
    // Taking an item out drops its selection and the focus; it keeps both.
    const bool selected = item->isSelected();
    const bool current = currentItem() == item;
    takeTopLevelItem(at);
    insertTopLevelItem(place, item);
    item->setSelected(selected);
    if (current)
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}
