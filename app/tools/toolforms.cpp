/*
 * Sets up the font, frame and path labels of small dialogs.
 */
#include "tools/toolforms.h"

#include <QApplication>
#include <QLabel>

void SetFormFont(QWidget *form)
{
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    form->setFont(font);
}

Qt::WindowFlags FixedDialogFlags(bool closeBox)
{
    // CustomizeWindowHint turns off the default title bar hints, so the close box shows only when
    // its flag is added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

void ShowPath(QLabel *label, const QString &path)
{
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->width()));
    label->setToolTip(path);
}
