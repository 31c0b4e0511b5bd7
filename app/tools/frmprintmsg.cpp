#include "tools/frmprintmsg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

#include "platform/designedform.h"
#include "platform/printer.h"
#include "platform/twips.h"
#include "text/modtext.h"
#include "tools/printout.h"
#include "tools/pathlabel.h"

namespace {

// Designed layout, in twips: the dialog's client area.
constexpr int FormWidth = 5805, FormHeight = 1425;

// The message boxes are of more than one kind; one that is null or not a QLineEdit reads as empty
// text.
QString LineText(const QWidget *box)
{
    const auto *line = qobject_cast<const QLineEdit *>(box);
    return line ? line->text() : QString();
}

} // namespace

frmPrintMsg::frmPrintMsg(QWidget *mainWindow, const SlipControls &slip)
    : QDialog(mainWindow, FixedDialogFlags(true))
    , m_slip(slip)
{
    setObjectName(QStringLiteral("frmPrintMsg"));
    setWindowTitle(QStringLiteral("Print Message"));
    setFont(DesignFont(8.25));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    Frame1 = Place(new QGroupBox(this), "Frame1", 180, 120, 3465, 1185);
    Label1 = Place(new QLabel(QStringLiteral("Print Message on"), Frame1), "Label1", 90, 330, 3165, 255);
    lblDevice = Place(new QLabel(QStringLiteral("Printer"), Frame1), "lblDevice", 90, 690, 3165, 255);
    for (QLabel *label : {Label1, lblDevice})
        label->setAlignment(Qt::AlignCenter);

    cbOk = Place(new QPushButton(QStringLiteral("&OK"), this), "cbOk", 3945, 135, 1095, 360);
    cbOk->setDefault(true);
    cbCancel = Place(new QPushButton(QStringLiteral("&Cancel"), this), "cbCancel", 3945, 555, 1095, 360);
    cbPrinterSetup = Place(new QPushButton(QStringLiteral("Printer &Setup"), this), "cbPrinterSetup", 3930, 960, 1770, 360);
    connect(cbOk, &QPushButton::clicked, this, &frmPrintMsg::OkClick);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbPrinterSetup, &QPushButton::clicked, this, &frmPrintMsg::PrinterSetupClick);

    setFixedSize(TwipsToRect(0, 0, FormWidth, FormHeight, this).size());
}

void frmPrintMsg::ShowDevice()
{
    // A file's path can be longer than the label.
    ShowPath(lblDevice, DeviceName(Printers().currentPrinter()));
}

void frmPrintMsg::OkClick()
{
    PrintShownMessage(m_slip);
    accept();
}

void frmPrintMsg::PrinterSetupClick()
{
    // When showPrinter returns false, the label and the focus stay as they are.
    if (!Printers().showPrinter(this))
        return;
    ShowDevice();
    cbOk->setFocus();
}

void PrintCurrentMessage(QWidget *mainWindow, const SlipControls &slip)
{
    frmPrintMsg dialog(mainWindow, slip);
    // Filled before exec(), which returns only once the dialog has closed.
    dialog.ShowDevice();
    PlaceOverMain(mainWindow, &dialog);
    dialog.exec();
}

void PlaceOverMain(const QWidget *mainWindow, QWidget *dialog)
{
    if (dialog->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QRect main = mainWindow->frameGeometry();
    // A main window 1200 by 800 pixels at (100, 50) puts the dialog at (200, 150).
    dialog->move(main.x() + int(std::lround(main.width() / 12.0)), main.y() + int(std::lround(main.height() / 8.0)));
}

// Gives one entry for each line as wrapped on screen, not for each paragraph; a null box gives
// none.
QStringList ShownLines(const QPlainTextEdit *box)
{
    QStringList lines;
    if (!box)
        return lines;
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(box->document()->documentLayout());
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        // Lines scrolled out of sight are laid out too.
        if (layout)
            layout->ensureBlockLayout(block);
        const QTextLayout *lineLayout = block.layout();
        const QString text = block.text();
        // A block without laid-out lines goes in whole, so its text is not lost.
        if (!lineLayout || lineLayout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < lineLayout->lineCount(); ++i) {
            const QTextLine line = lineLayout->lineAt(i);
            // A paragraph of 40 characters that wraps after 25 gives mid(0, 25) and mid(25, 15).
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

void PrintShownMessage(const SlipControls &slip)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out, so an exception during the print does not leave the wait cursor.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const auto text = [&slip](int index) { return LineText(slip.tbMsg[index]); };

    // Asked for at the time of printing, so a printer chosen in the setup counts.
    Printout out(Printers().currentPrinter());
    PrintHeader(out, text(3));
    SetFieldFont(out);
    PrintFieldLine(out, QStringLiteral("DATE:"), text(1) + QStringLiteral("   ") + text(2));
    out.EndLine();
    PrintFieldLine(out, QStringLiteral("NAME:"), text(4));
    out.EndLine();
    PrintFieldLine(out, QStringLiteral("OF:"), text(5));
    out.EndLine();
    PrintFieldLine(out, QStringLiteral("PHONE:"), text(6));
    out.EndLine();

    // The first action, and the first note line, stand on their label's line.
    out.Tab(PrintColumn::Label);
    out.Print(QStringLiteral("ACTION:"));
    for (int i = 0; i <= 5; ++i) {
        if (!slip.chMsg[i]->isChecked())
            continue;
        out.Tab(PrintColumn::Value);
        // Takes out the mark of the keyboard shortcut: "&Call" prints as "Call".
        out.Print(ReplaceAll(slip.chMsg[i]->text(), QStringLiteral("&"), QString()), RuleShortOfMargin);
        out.EndLine();
    }
    // With no box checked this ends the label's own line; otherwise it leaves an empty line before
    // the note.
    out.EndLine();
    out.Tab(PrintColumn::Label);
    out.Print(QStringLiteral("MESSAGE:"));
    // A box that is not a QPlainTextEdit becomes null in the cast and prints no lines after the
    // label.
    for (const QString &line : ShownLines(qobject_cast<const QPlainTextEdit *>(slip.tbMsg[7]))) {
        out.Tab(PrintColumn::Value);
        out.Print(line, RuleShortOfMargin);
        out.EndLine();
    }
    out.EndDoc();
}
