/*
 * Shows one open directory as a tree that the user cannot fold: its ancestors from the root down,
 * then its subdirectories. Each entry carries its full path in PathRole, which double clicks,
 * highlight and highlightedPath read. A successful setPath rebuilds the whole tree, so item
 * pointers from before it are no longer valid.
 */
#include "tools/directorylist.h"

#include <QDir>
#include <QFile>
#include <QStyle>
#include <QTreeWidgetItemIterator>

#include "platform/twips.h"

#include <dirent.h>

namespace {

constexpr int PathRole = Qt::UserRole;

QString ChildPath(const QString &parent, const QString &name)
{
    // The root already ends in its slash: "/" and "usr" give "/usr", not "//usr".
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

} // namespace

DirectoryList::DirectoryList(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(TwipsToPixelsX(180, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Copied out first, since setPath deletes the clicked item.
        const QString target = item->data(0, PathRole).toString();
        if (target != m_path && !setPath(target))
            Q_EMIT openFailed(target);
    });
}

bool DirectoryList::setPath(const QString &directory)
{
    if (directory.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir(directory).absolutePath());
    // Trying is the only sure test: the permission bits do not tell what root, an ACL or a
    // gone network share allows.
    DIR *handle = opendir(QFile::encodeName(target).constData());
    if (!handle)
        return false;
    closedir(handle);
    const QStringList children = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                        QDir::Name | QDir::IgnoreCase);
    // Cleared only now, past both early returns, so a failed call keeps the old entries, m_path
    // and highlight.
    clear();
    QTreeWidgetItem *open = addEntry(nullptr, QStringLiteral("/"), QStringLiteral("/"), true);
    QString above;
    // For "/usr/share" this nests "/usr" and then "/usr/share" under the root; for "/" there are
    // no parts and the root itself stays the open entry.
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        above += QLatin1Char('/') + part;
        open = addEntry(open, above, part, true);
    }
    for (const QString &child : children)
        addEntry(open, ChildPath(target, child), child, false);
    // The user cannot unfold entries, so the whole tree is opened here.
    expandAll();
    setCurrentItem(open);
    scrollToItem(open);
    m_path = target;
    Q_EMIT pathChanged(m_path);
    return true;
}

QString DirectoryList::highlightedPath() const
{
    const QTreeWidgetItem *item = currentItem();
    return item ? item->data(0, PathRole).toString() : m_path;
}

bool DirectoryList::highlight(const QString &path)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->data(0, PathRole).toString() == path) {
            setCurrentItem(*it);
            return true;
        }
    }
    // Without a match the highlight stays where it was.
    return false;
}

void DirectoryList::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{
    // Every entry stays shown: no branch folds away, so none shows a fold mark.
}

QTreeWidgetItem *DirectoryList::addEntry(QTreeWidgetItem *parent, const QString &path, const QString &name, bool open)
{
    // The parent entry, or the tree for the root, owns the new item.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, name);
    item->setData(0, PathRole, path);
    item->setIcon(0, style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    return item;
}
