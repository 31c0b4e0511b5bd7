#pragma once

#include <QFont>
#include <QLatin1String>
#include <QWidget>

class QBoxLayout;

#include "platform/twips.h"

// The forms were drawn in the system's dialog font at set point sizes: here that is the default
// UI font at the same size and weight. The weight is always set, so that a control never takes a
// bold form's weight by inheritance.
QFont DesignFont(qreal points, bool bold = false);

// A dialog of fixed size with a title bar and no minimise or maximise box; the close box only
// where the form has one.
Qt::WindowFlags FixedDialogFlags(bool closeBox);

// Widens the dialog that the vertical box lays out to at least the width at which a desktop's
// title bar shows the dialog's whole title, not its two ends around an ellipsis: the title in
// the bold form of the dialog's font, with room beside it for the window's picture and buttons.
void KeepTitleWhole(QBoxLayout *layout);

// Names a control as the form names it and places it by its designed twips.
template <typename Control>
Control *Place(Control *control, const char *name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    SetGeometryTwips(control, left, top, width, height);
    return control;
}
