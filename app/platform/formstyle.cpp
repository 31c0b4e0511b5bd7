/*
 * Fonts and window flags that give the program's forms a uniform look, computed afresh on each
 * call.
 */
#include "platform/formstyle.h"

#include <QApplication>

QFont DesignFont(qreal points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

Qt::WindowFlags FixedDialogFlags(bool closeBox)
{
    // CustomizeWindowHint turns off the default title-bar buttons, so only those named here
    // appear.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}
