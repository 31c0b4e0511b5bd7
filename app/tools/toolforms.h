#pragma once

#include <Qt>

class QLabel;
class QString;
class QWidget;

// What the tools' small dialogs share.

// The default UI font at 8.25 points, as the main window has it.
void SetFormFont(QWidget *form);

// A fixed dialog border without minimise and maximise boxes; the close box only when asked.
Qt::WindowFlags FixedDialogFlags(bool closeBox);

// Shows a path in a label that may be too narrow for it: the middle gives way, and the whole
// path is the label's tooltip.
void ShowPath(QLabel *label, const QString &path);
