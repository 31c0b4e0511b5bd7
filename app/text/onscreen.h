#pragma once

class QWidget;

// The helpers that work on windows and text boxes on the screen.

// Centres a window in its normal state across the screen, one third of the free height down.
void CenterForm(QWidget *form);

// Puts a window 500 twips right of and 600 twips below the main window's top left corner.
void PlaceNearMain(QWidget *form, const QWidget *mainWindow);

// Moves the selected text of the focused text box to the clipboard.
void CutSelection();
