#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

// The system's current printer, on which the program prints, and the system's printer dialog,
// in which the user chooses another.
class PrinterService
{
public:
    virtual ~PrinterService() = default;
    virtual QPrinter &currentPrinter() = 0;
    // False when the user cancelled; the current printer is then unchanged.
    virtual bool showPrinter(QWidget *owner) = 0;
};

// Qt's default printer and print dialog. With no printer installed the current printer writes
// a PDF file in the user's documents folder.
class QtPrinterService : public PrinterService
{
public:
    QtPrinterService();
    ~QtPrinterService() override;
    QPrinter &currentPrinter() override;
    bool showPrinter(QWidget *owner) override;

private:
    std::unique_ptr<QPrinter> m_printer;
};

// The name the printer goes by: the printer's own, or the file it prints into.
QString DeviceName(const QPrinter &printer);

// Replaces the service and returns the one it replaced.
std::unique_ptr<PrinterService> InstallPrinterService(std::unique_ptr<PrinterService> service);
PrinterService &Printers();
