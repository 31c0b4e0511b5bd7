/*
 * Cuts a path to the width its label has when called.
 */
#include "tools/pathlabel.h"

#include <QLabel>

void ShowPath(QLabel *label, const QString &path)
{
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->width()));
    label->setToolTip(path);
}
