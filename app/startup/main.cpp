/*
 * Creates the Qt application, names it, and hands control to Main for everything else.
 */
#include <QApplication>

#include "startup/modstartup.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QApplication::setApplicationVersion(QStringLiteral(RINGWELL_VERSION));
    return Main();
}
