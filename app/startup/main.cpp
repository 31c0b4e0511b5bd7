#include <QApplication>

#include "mail/modmail.h"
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
    // Without a mail session the program has nothing to show.
    if (!LogonMail()) {
        window.ShutDown();
        return 0;
    }
    window.FetchPhoneMessages(true, true);
    const int code = app.exec();
    SignOffMail();
    return code;
}
