#include <QApplication>
#include <QMainWindow>

#include "platform/messagebox.h"
#include "settings/registration.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QApplication::setApplicationVersion(QStringLiteral(RINGWELL_VERSION));

    RegisterCustomMessage();

    QMainWindow window;
    window.setWindowTitle(AppTitle());
    window.resize(491, 423);
    window.show();
    return app.exec();
}
