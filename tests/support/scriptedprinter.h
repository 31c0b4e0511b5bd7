#pragma once

#include <QPrinter>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

#include "platform/printer.h"

// Stands in for a printer: the current printer writes a PDF file, and the printer dialog is
// answered from a script. An answer names the file that the printer chosen in the dialog
// writes; no value cancels the dialog, as does a script used up.
class ScriptedPrinter : public PrinterService
{
public:
    explicit ScriptedPrinter(const QString &file);
    QPrinter &currentPrinter() override { return printer; }
    bool showPrinter(QWidget *owner) override;

    QPrinter printer{QPrinter::HighResolution};
    std::deque<std::optional<QString>> choices;
    int dialogs = 0;
};

// Installs a scripted printer for the life of a test and puts the previous service back.
class ScriptedPrinterScope
{
public:
    explicit ScriptedPrinterScope(const QString &file);
    ~ScriptedPrinterScope();
    ScriptedPrinter &printer() { return *m_printer; }

private:
    ScriptedPrinter *m_printer;
    std::unique_ptr<PrinterService> m_previous;
};
