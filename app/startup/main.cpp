#include <QApplication>

#include "mail/ui/qtmailprompts.h"
#include "startup/modstartup.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QApplication::setApplicationVersion(QStringLiteral(RINGWELL_VERSION));
    InstallMailPrompts(std::make_unique<QtMailPrompts>());
    return Main();
}
