// The main window and the About box on a real X server, framed by a window manager and on a
// bare server (CTest runs each test both ways).
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "mainwin/frmabout.h"
#include "mainwin/frmmain.h"
#include "platform/twips.h"
#include "settings/settingsstore.h"
#include "xsession.h"

namespace {

const QString Prefs = QStringLiteral("Preferences");
// A window manager on a loaded machine can take seconds to map and frame a window.
constexpr int WaitMs = 30000;

bool WaitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, WaitMs);
}

bool Exposed(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window, WaitMs);
}

// A window manager has framed the window once it tells its frame; a bare server never frames.
bool Framed(const QWidget *window)
{
    return !WindowManagerRunning() || window->frameGeometry() != window->geometry();
}

bool ShownAndFramed(QWidget *window)
{
    window->show();
    return Exposed(window) && WaitUntil([window] { return Framed(window); });
}

// Runs `check` with the About box that Help > About shows modally, then closes the box.
void WithAboutBox(frmMain &main, const std::function<void(frmAbout &)> &check)
{
    bool seen = false;
    QTimer::singleShot(0, &main, [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        if (!about)
            about = main.findChild<frmAbout *>();
        ASSERT_NE(about, nullptr);
        seen = true;
        check(*about);
        about->accept();
    });
    main.ShowAbout();
    EXPECT_TRUE(seen);
}

} // namespace

TEST(OnScreen, AboutBoxStands1200TwipsRightOfAndBelowTheMainWindow)
{
    frmMain main;
    ASSERT_TRUE(ShownAndFramed(&main));
    WithAboutBox(main, [&](frmAbout &about) {
        ASSERT_TRUE(Exposed(&about));
        ASSERT_TRUE(WaitUntil([&] { return Framed(&about); }));
        const QPoint offset(TwipsToPixelsX(1200, &main), TwipsToPixelsY(1200, &main));
        EXPECT_EQ(about.frameGeometry().topLeft(), main.frameGeometry().topLeft() + offset);
        // A fixed dialog: the window manager offers neither resizing nor maximising.
        const QStringList actions = WindowAtoms(&about, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
        EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT")));
    });
}

TEST(OnScreen, MinimisingTheAboutBoxLosesNeitherWindow)
{
    if (!WindowManagerRunning())
        GTEST_SKIP() << "only a window manager minimises";
    frmMain main;
    ASSERT_TRUE(ShownAndFramed(&main));
    WithAboutBox(main, [&](frmAbout &about) {
        // Managed: the window manager takes a request only for a window it has framed.
        ASSERT_TRUE(Exposed(&about) && WaitUntil([&] { return Framed(&about); }));
        bool minimised = false;
        QObject::connect(about.windowHandle(), &QWindow::windowStateChanged, &about,
                         [&](Qt::WindowState state) { minimised = minimised || state == Qt::WindowMinimized; });
        // A window manager busy with the box's arrival can let the first request pass.
        bool taken = false;
        for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
            RequestMinimise(&about);
            taken = QTest::qWaitFor([&] { return minimised || !Viewable(&about); }, WaitMs / 5);
        }
        ASSERT_TRUE(taken) << "the window manager did not minimise the box";
        EXPECT_TRUE(WaitUntil([&] { return Viewable(&about) && Viewable(&main); }))
            << "about " << Viewable(&about) << ", main window " << Viewable(&main);
        EXPECT_FALSE(main.isMinimized());
    });
}

TEST(OnScreen, StoredPlacementIsWhereTheWindowOpensAndStaysSoAcrossRuns)
{
    const QString stored = QStringLiteral(" 1500, 750, 7365, 6345");
    SaveSetting(Prefs, QStringLiteral("Startup"), stored);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        frmMain main;
        ASSERT_TRUE(ShownAndFramed(&main));
        EXPECT_EQ(main.frameGeometry().topLeft(), QPoint(TwipsToPixelsX(1500, &main), TwipsToPixelsY(750, &main)));
        main.close();
        EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), stored);
    }
}

TEST(OnScreen, StoredSizeTooSmallToSeeStillShowsTheWindow)
{
    for (const char *stored : {" 1500, 750, 7365, 7", " 1500, 750, 1, 1", " 1500, 750, 15, 6345"}) {
        SCOPED_TRACE(stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(stored));
        frmMain main;
        main.show();
        EXPECT_TRUE(WaitUntil([&] { return Viewable(&main); }));
        EXPECT_GE(main.Height(), 3465 + 300 + 690);
        EXPECT_GE(main.Width(), 7365);
        main.close();
    }
}
