/*
 * Measures the laid-out controls of a client widget and returns one readable line for each fault
 * it finds, so an empty list means none was found. LayoutFaults first gathers the direct children
 * that count as controls, then checks each by itself: its caption, its place inside the client,
 * and the tabs, headers or cells it may have. Last it compares the controls in pairs for overlaps.
 * The helpers append to the one list of faults, and nothing is changed in the widgets.
 */
#include "layoutcheck.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include "platform/shrinkfont.h"

namespace {

QString Name(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

QString Rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A pair matches in either order, so callers need not know which control comes first among the
// children.
bool Designed(const QList<WidgetPair> &pairs, const QWidget *a, const QWidget *b)
{
    for (const WidgetPair &pair : pairs) {
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a))
            return true;
    }
    return false;
}

void TabFaults(const QTabWidget *tabs, QStringList &faults)
{
    const QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        // TextShowMnemonic leaves the "&" of a shortcut out of the width: "&Notes" is measured as
        // "Notes".
        const int needed = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width();
        if (!bar->rect().contains(tab) || tab.width() < needed)
            faults << QStringLiteral("%1: tab \"%2\" is cut off").arg(Name(tabs), bar->tabText(i));
    }
}

// The texts of the list's rows, past its first column (which also holds a picture).
void CellFaults(const QTreeWidget *list, QStringList &faults)
{
    // Item views keep this gap on both sides of a cell's text: with a frame margin of 2, a text 50
    // wide needs a column of 50 + 2 * (2 + 1) = 56.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        for (int column = 1; column < list->columnCount(); ++column) {
            // An entry's own font (the bold of an unread message) over the list's.
            const QVariant own = item->data(column, Qt::FontRole);
            // resolve() fills in from the list's font whatever the entry's font does not set
            // itself, so a font that sets only bold is measured at the list's family and size.
            const QFont font = own.isValid() ? own.value<QFont>().resolve(list->font()) : list->font();
            if (QFontMetrics(font, list).horizontalAdvance(item->text(column)) + margins > list->columnWidth(column))
                faults << QStringLiteral("%1: \"%2\" is cut off").arg(Name(list), item->text(column));
        }
    }
}

void HeaderFaults(const QTreeView *view, QStringList &faults)
{
    const QHeaderView *header = view->header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        const QString title = view->model()->headerData(section, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
        if (header->sectionSize(section) < needed)
            faults << QStringLiteral("%1: column \"%2\" is cut off").arg(Name(view), title);
    }
}

} // namespace

QStringList LayoutFaults(const QWidget *client, const QList<WidgetPair> &designedOverlaps)
{
    QList<const QWidget *> controls;
    for (const QObject *child : client->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        // Dialogs parented to the client are windows with a place of their own and do not count.
        // isVisibleTo() also holds for a client not yet shown, as long as the control is not
        // hidden itself.
        if (widget && !widget->isWindow() && widget->isVisibleTo(client))
            controls << widget;
    }
    QStringList faults;
    for (const QWidget *control : controls) {
        if (!CaptionFits(control))
            faults << QStringLiteral("%1: caption cut off (needs %2x%3, has %4x%5)")
                          .arg(Name(control))
                          .arg(control->sizeHint().width())
                          .arg(control->sizeHint().height())
                          .arg(control->width())
                          .arg(control->height());
        if (!client->rect().contains(control->geometry()))
            faults << QStringLiteral("%1 at %2 reaches past the edge of %3 (%4)")
                          .arg(Name(control), Rect(control->geometry()), Name(client), Rect(client->rect()));
        if (const auto *tabs = qobject_cast<const QTabWidget *>(control))
            TabFaults(tabs, faults);
        if (const auto *view = qobject_cast<const QTreeView *>(control))
            HeaderFaults(view, faults);
        // A QTreeWidget is a QTreeView too, so it gets both the header check and this one.
        if (const auto *list = qobject_cast<const QTreeWidget *>(control))
            CellFaults(list, faults);
    }
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            // Both rectangles are in the client's coordinates. Controls that only touch do not
            // overlap: one at x 0 and 10 wide ends at pixel 9, the next may start at 10.
            const QRect overlap = controls[i]->geometry() & controls[j]->geometry();
            if (!overlap.isEmpty() && !Designed(designedOverlaps, controls[i], controls[j]))
                faults << QStringLiteral("%1 and %2 overlap at %3").arg(Name(controls[i]), Name(controls[j]), Rect(overlap));
        }
    }
    return faults;
}
