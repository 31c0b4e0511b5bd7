#include "mainwin/listview.h"

#include <QHeaderView>

#include "mainwin/imagelist.h"

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;

// The list compares texts without regard to letter case.
class ListItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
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
    addTopLevelItem(item);
    SetIcon(item, icon);
    if (m_sorted)
        sortNow();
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
}

void ListView::SetSubItem(QTreeWidgetItem *item, int index, const QString &text)
{
    item->setText(index, text);
    if (m_sorted && index == m_sortKey)
        sortNow();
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

void ListView::sortNow()
{
    sortItems(m_sortKey, m_sortOrder);
}
