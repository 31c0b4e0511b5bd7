#pragma once

#include <QPrinter>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

#include "platform/printer.h"
#include "scriptedmessagebox.h"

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

// The box a printout into a file ends with: where it went, the whole path, and the offer to
// open it (No unless answered otherwise).
inline AskedBox PrintedToFileBox(const QString &path)
{
    return {QStringLiteral("The printout was written to the file\r\n\r\n") + path + QStringLiteral("\r\n\r\nOpen it now?"),
            MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, QStringLiteral("MAPI Ringwell")};
}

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
