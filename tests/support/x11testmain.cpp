// Test programs that need a real X server start here: a private Xvfb, with the openbox window
// manager when RINGWELL_TEST_WM is "openbox", and the xcb platform on it. Listing the tests
// needs no server.
#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <optional>

#include "testprocess.h"
#include "xsession.h"

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.isValid())
        return 2;
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::optional<XSession> session;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        session.emplace(WindowManagerRunning());
        if (!session->isValid()) {
            std::fprintf(stderr, "%s\n", qPrintable(session->error()));
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return RunTests(argc, argv);
}
