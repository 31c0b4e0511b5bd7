#include <QApplication>

#include "mainwin/frmmain.h"
#include "settings/registration.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QApplication::setApplicationVersion(QStringLiteral(RINGWELL_VERSION));

    RegisterCustomMessage();

    frmMain window;
    window.show();
    return app.exec();
}
