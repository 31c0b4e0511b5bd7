/*
 * Holds one QPrinter for the life of the default service and lets the user change it in Qt's print
 * dialog. Printing code gets that same object by reference, so a choice accepted in the dialog
 * applies to later printing without being passed along.
 */
#include "platform/printer.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "platform/messagebox.h"

namespace {

std::unique_ptr<PrinterService> &installedService()
{
    static std::unique_ptr<PrinterService> service = std::make_unique<QtPrinterService>();
    return service;
}

QString DefaultPdfFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder can be unknown or not yet created; the home directory then takes its
    // place.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return folder + QStringLiteral("/Ringwell printout.pdf");
}

} // namespace

QtPrinterService::QtPrinterService()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setDocName(AppTitle());
    // PDF output needs a file to write to; a name that is already set is kept.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && m_printer->outputFileName().isEmpty())
        m_printer->setOutputFileName(DefaultPdfFile());
}

QtPrinterService::~QtPrinterService() = default;

QPrinter &QtPrinterService::currentPrinter()
{
    return *m_printer;
}

bool QtPrinterService::showPrinter(QWidget *owner)
{
    // The dialog works on the shared printer itself, so an accepted choice needs no copying back.
    QPrintDialog dialog(m_printer.get(), owner);
    // The choice of a printer and its paper; what to print is the program's.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

QString DeviceName(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

std::unique_ptr<PrinterService> InstallPrinterService(std::unique_ptr<PrinterService> service)
{
    // The former service leaves through the parameter, and references from its currentPrinter()
    // last only as long as the caller keeps it.
    std::swap(installedService(), service);
    return service;
}

PrinterService &Printers()
{
    return *installedService();
}
