#pragma once

#include <Qt>

class QLabel;
class QString;
class QWidget;

// What the tools' small dialogs share.

// Shows a path in a label that may be too narrow for it: the middle gives way, and the whole
// path is the label's tooltip.
void ShowPath(QLabel *label, const QString &path);
