/*
 * Sends print output to a PDF file and answers the printer dialog from a queue, while the scope
 * object swaps this service in and out.
 */
#include "scriptedprinter.h"

ScriptedPrinter::ScriptedPrinter(const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
}

bool ScriptedPrinter::showPrinter(QWidget *)
{
    ++dialogs;
    if (choices.empty())
        return false;
    const std::optional<QString> choice = choices.front();
    choices.pop_front();
    if (!choice)
        return false;
    // Only an accepted dialog changes the output file; a cancelled one leaves the former name.
    printer.setOutputFileName(*choice);
    return true;
}

ScriptedPrinterScope::ScriptedPrinterScope(const QString &file)
{
    auto printer = std::make_unique<ScriptedPrinter>(file);
    m_printer = printer.get();
    m_previous = InstallPrinterService(std::move(printer));
}

ScriptedPrinterScope::~ScriptedPrinterScope()
{
    InstallPrinterService(std::move(m_previous));
}
