#pragma once

#include <QLabel>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Texts that may be longer than their place: the part that fits with an ellipsis after it,
// never a letter cut in two, and the whole text in the tool tip where it was shortened.

// A one-line label of plain text drawn so; text() stays the whole text.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    // True while the text is longer than the label and shows shortened.
    bool Elided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

// The entries of an item view keep to their place, the column of a tree or the width of a
// list (which would otherwise scroll sideways): one longer than its place is shortened with an
// ellipsis and gets its whole text as its tool tip (an entry's own tool tip stays).
class WholeTextTips : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

// Gives the view's entries that treatment.
void FitEntriesToView(QAbstractItemView *view);
