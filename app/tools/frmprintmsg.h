#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The main window's slip as the printout of the shown message reads it, indexed as the main
// window indexes it: text boxes 1 to 6 are lines, 7 the note; action boxes 0 to 5 are printed.
struct SlipControls {
    std::array<QWidget *, 8> tbMsg{};
    std::array<QCheckBox *, 10> chMsg{};
};

// Names the printer the shown message will be printed on, lets the user choose another, and
// prints on OK.
class frmPrintMsg : public QDialog
{
    Q_OBJECT
public:
    frmPrintMsg(QWidget *mainWindow, const SlipControls &slip);

    // Shows the current printer's device name.
    void ShowDevice();

    // Controls, under their designed names. The frame holds the two labels.
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDevice = nullptr;
    QPushButton *cbOk = nullptr;
    QPushButton *cbCancel = nullptr;
    QPushButton *cbPrinterSetup = nullptr;

private:
    void OkClick();
    void PrinterSetupClick();

    SlipControls m_slip;
};

// Print Message: the dialog, placed over the main window, shown modally.
void PrintCurrentMessage(QWidget *mainWindow, const SlipControls &slip);

// Puts the dialog one twelfth of the main window's width right of its left edge and one eighth
// of its height below its top, unless the dialog is minimised or maximised.
void PlaceOverMain(const QWidget *mainWindow, QWidget *dialog);

// Prints the slip on a page of its own on the current printer.
void PrintShownMessage(const SlipControls &slip);

// The note box's lines as the box shows them, its own line wrapping included.
QStringList ShownLines(const QPlainTextEdit *box);
