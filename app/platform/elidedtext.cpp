#include "platform/elidedtext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// The tool tip with the whole text over `place`, or none.
void ShowWholeText(QHelpEvent *event, QWidget *widget, const QString &text, const QRect &place, bool shortened)
{
    if (shortened) {
        QToolTip::showText(event->globalPos(), text, widget, place);
        event->accept();
    } else {
        QToolTip::hideText();
        event->ignore();
    }
}

QRect TextRoom(const QLabel &label)
{
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Names come from other people's mail: never read as markup.
    setTextFormat(Qt::PlainText);
}

bool ElidedLabel::Elided() const
{
    return fontMetrics().horizontalAdvance(text()) > TextRoom(*this).width();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = TextRoom(*this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    ShowWholeText(static_cast<QHelpEvent *>(event), this, text(), rect(), Elided());
    return true;
}

// A list of one column lays its entries out as wide as the widest; no wider than its own width,
// they are shortened instead of scrolled.
QSize WholeTextTips::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const auto *list = qobject_cast<const QListView *>(option.widget);
    if (list && list->viewMode() == QListView::ListMode && !list->isWrapping())
        size.setWidth(qMin(size.width(), list->viewport()->width()));
    return size;
}

bool WholeTextTips::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The room the style gives the text, less the margins it keeps on either side.
    const QStyle *style = view->style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const bool shortened = item.fontMetrics.horizontalAdvance(item.text) > room.width() - 2 * margin;
    ShowWholeText(event, view->viewport(), item.text, view->visualRect(index), shortened);
    return event->isAccepted();
}

void FitEntriesToView(QAbstractItemView *view)
{
    view->setItemDelegate(new WholeTextTips(view));
    // Laid out again at each change of its width.
    if (auto *list = qobject_cast<QListView *>(view))
        list->setResizeMode(QListView::Adjust);
}
