// Every test program starts here: offscreen widgets, a private HOME and XDG folders for this
// process, and the screen resolution RINGWELL_TEST_DPI or the screens RINGWELL_TEST_SCREENS ask
// for.
#include <QByteArray>

#include "testprocess.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The screens a JSON file describes, for the tests of a desktop of several.
    const QByteArray screens = qgetenv("RINGWELL_TEST_SCREENS");
    if (!screens.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens);
    // A screen of that many dots per inch, with the program's twips and fonts in its pixels
    // (not a 96 DPI layout scaled up).
    const QByteArray dpi = qgetenv("RINGWELL_TEST_DPI");
    if (!dpi.isEmpty()) {
        qputenv("QT_FONT_DPI", dpi);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    PrivateHome home;
    if (!home.isValid())
        return 2;
    return RunTests(argc, argv);
}
