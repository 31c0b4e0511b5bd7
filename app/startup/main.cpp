#include <QApplication>

#include "mail/ui/qtmailprompts.h"
#include "platform/commandinfo.h"
#include "platform/focusstyle.h"
#include "platform/qtmessagebox.h"
#include "startup/modstartup.h"

namespace {

const char Help[] =
    "Usage: ringwell [COMMAND]\n"
    "Passes telephone messages between the people of an office through their mail system.\n"
    "\n"
    "Without a command, Ringwell starts, or the copy already running starts a new phone\n"
    "message. A command goes to the copy already running, else to a new one:\n"
    "  0            start a new phone message\n"
    "  1IDENTIFIER  open that phone message on the slip\n"
    "  7IDENTIFIER  a phone message was delivered: alert, or show the notifier\n"
    "  --minimized  start minimised, into the tray where there is one (the login entry\n"
    "               starts it so); with a copy already running, do nothing\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "The manual: man ringwell\n";

} // namespace

int main(int argc, char *argv[])
{
    // Before the application exists: it would need a display and read the user's files.
    if (const std::optional<int> status = AnswerInfoOption(argc, argv, "ringwell", Help))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QApplication::setApplicationVersion(QStringLiteral(RINGWELL_VERSION));
    // The desktop matches the windows to the menu entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(RINGWELL_APP_ID));
    ShowKeyboardFocus();
    InstallMessageBoxService(std::make_unique<QtMessageBoxService>());
    InstallMailPrompts(std::make_unique<QtMailPrompts>());
    return Main();
}
