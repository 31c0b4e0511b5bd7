#pragma once

#include <QListView>

// The list bound to a data control: one row per record, and the row the user picks, with the
// mouse (a click, a double click) or the keys (Enter, or any key that moves to another row).
class DataList : public QListView
{
    Q_OBJECT
public:
    explicit DataList(QWidget *parent = nullptr);

Q_SIGNALS:
    void RowPicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
