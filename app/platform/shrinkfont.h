#pragma once

#include <QFont>

#include <functional>

class QLineEdit;
class QWidget;

// The windows' places were designed for a narrower font than the desktop's. These keep every
// caption inside the place its control was given.

// True when the caption of a label, check box, option button or push button can be drawn
// whole inside the control as it stands (its size and font); true for other controls.
bool CaptionFits(const QWidget *control);

// Gives the control the font, or a slightly condensed or smaller form of it when the caption
// does not fit its place with the font itself. False when even the smallest form does not fit
// (the control then keeps that smallest form).
bool FitCaption(QWidget *control, const QFont &font);

// True when the whole text of the box shows at once in it as it stands, with the text cursor
// at its end.
bool TextFits(const QLineEdit *box);

// Gives the box the font, or a slightly condensed or smaller form of it when its text does not
// fit with the font itself. False when even the smallest form does not fit.
bool FitText(QLineEdit *box, const QFont &font);

// The font, or the first of its slightly condensed and then smaller forms for which `fits`
// holds; the smallest form when none does.
QFont FittedFont(const QFont &font, const std::function<bool(const QFont &)> &fits);
