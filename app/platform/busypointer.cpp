/*
 * Works on Qt's stack of override cursors: the hourglass is not pushed twice running, and
 * restoring empties the stack.
 */
#include "platform/busypointer.h"

#include <QApplication>

void ShowHourglass()
{
    const QCursor *current = QApplication::overrideCursor();
    if (!current || current->shape() != Qt::WaitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void RestoreNormalPointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
