/*
 * Reports clicks, activation and key moves to another row through one signal, RowPicked.
 */
#include "mainwin/datalist.h"

DataList::DataList(QWidget *parent)
    : QListView(parent)
{
    connect(this, &QListView::clicked, this, &DataList::RowPicked);
    connect(this, &QListView::activated, this, &DataList::RowPicked);
}

void DataList::keyPressEvent(QKeyEvent *event)
{
    // Persistent, so it stays comparable if the model's rows shift during the key press.
    const QPersistentModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before)
        Q_EMIT RowPicked();
}
