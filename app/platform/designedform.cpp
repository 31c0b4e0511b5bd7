#include "platform/designedform.h"

#include <QApplication>
#include <QBoxLayout>

QFont DesignFont(qreal points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

Qt::WindowFlags FixedDialogFlags(bool closeBox)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

void KeepTitleWhole(QBoxLayout *layout)
{
    const QWidget *dialog = layout->parentWidget();
    QFont bold = dialog->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold, dialog);
    // A title bar's picture and buttons are about as wide as the bar is high, with a margin.
    const int furniture = 5 * (metrics.height() + 8);
    const QMargins margins = layout->contentsMargins();
    layout->addStrut(metrics.horizontalAdvance(dialog->windowTitle()) + furniture - margins.left() - margins.right());
}
