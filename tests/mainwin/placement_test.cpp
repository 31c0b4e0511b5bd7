// Where the main window stands and how big it is: the resize rules, the placement stored at
// unload and restored at load (on one screen and on two), and the unload itself.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "mainwin/shutdown.h"
#include "windowuser.h"

namespace {

// Section holding the two values these tests trade with the window: Startup, as left, top, width
// and height in twips, and PokeHWND, the window's handle. Startup must be saved before a frmMain
// is made, because construction alone applies it.
const QString Prefs = QStringLiteral("Preferences");

} // namespace

TEST(MainWindow, ResizeRulesWithAndWithoutTheStatusBar)
{
    struct Row {
        const char *what;
        int width, height;  // twips
        bool statusBar;
        int tabWidth, tabHeight, listWidth, listHeight;
    };
    // Width and height follow separate rules, so a window too narrow still gets its tab height,
    // and the reverse. Tab width is the window's less 240, list width 210 less again: 7365 gives
    // 7125 and 6915. Tab height is the window's less 3465 and 1050, or 750 without the status bar:
    // 6345 gives 1830 or 2130. The list is then 490 lower than the tab, or 465 without the bar,
    // but at least 0.
    const Row rows[] = {
        {"designed size", 7365, 6345, true, 7125, 1830, 6915, 1340},
        {"designed size without status bar", 7365, 6345, false, 7125, 2130, 6915, 1665},
        {"1500 wide is too narrow", 1500, 6345, true, 0, 1830, 0, 1340},
        {"just wider than 1500", 1515, 6345, true, 1275, 1830, 1065, 1340},
        {"not taller than tab top plus 1500", 7365, 4965, true, 7125, 0, 6915, 0},
        {"just taller: the list's height cannot go below 0", 7365, 4980, true, 7125, 465, 6915, 0},
        {"just taller without status bar", 7365, 4980, false, 7125, 765, 6915, 300},
        {"large", 15000, 9000, true, 14760, 4485, 14550, 3995},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Settings::shared().SetStatusBar(row.statusBar);
        auto window = ShownWindow();
        // Taken before the move, because at a width of 1500 or less the note box must keep the
        // geometry it already had.
        const QRect noteBefore = window->tbMsg[7]->geometry();
        window->Move(1500, 750, row.width, row.height);
        QApplication::processEvents();
        // The expected geometry is worked out from the outer size, so a window that did not take
        // the requested size would make the checks below meaningless.
        ASSERT_EQ(window->Width(), row.width);
        ASSERT_EQ(window->Height(), row.height);
        EXPECT_EQ(window->tabMessages->geometry(), Twips(60, 3465, row.tabWidth, row.tabHeight));
        EXPECT_EQ(window->lvMsgs->geometry(), Twips(165, 3855, row.listWidth, row.listHeight));
        EXPECT_EQ(window->dblstMessages->geometry(), Twips(165, 3855, row.listWidth, row.listHeight));
        // The note's width is what remains right of 1440 less 240: 7365 gives 5685, while 1515
        // would give -165 and is held at 0.
        if (row.width > 1500)
            EXPECT_EQ(window->tbMsg[7]->geometry(), Twips(1440, 2460, qMax(0, row.width - 1440 - 240), 645));
        else
            EXPECT_EQ(window->tbMsg[7]->geometry(), noteBefore);
    }
}

TEST(MainWindowPlacement, DesignedWindowAtTheDesignedPlaceIsStoredAtUnload)
{
    auto window = ShownWindow();
    window->Move(2475, 1890, 7365, 6345);
    QApplication::processEvents();
    const qint64 handle = window->PokeHandle();
    EXPECT_GT(handle, 0);
    // A live handle is stored with a leading space before its digits, but the value written at
    // unload is a bare 0.
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QLatin1Char(' ') + QString::number(handle));
    window->close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 2475, 1890, 7365, 6345"));
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QStringLiteral("0"));
    EXPECT_TRUE(ShutDownUnderWay()) << "unloading the window ends the program";
    // The next copy opens where this one closed.
    frmMain next;
    // The position is compared in pixels and the size in twips; at 15 twips to the pixel, 2475,
    // 1890 is pixel 165, 126.
    EXPECT_EQ(next.pos(), QPoint(TwipsToPixelsX(2475), TwipsToPixelsY(1890)));
    EXPECT_EQ(QSize(next.Width(), next.Height()), QSize(7365, 6345));
    next.close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 2475, 1890, 7365, 6345"));
}

TEST(MainWindowPlacement, StoredPlacementIsRestored)
{
    const QSize screen = QApplication::primaryScreen()->geometry().size();
    // The size expected when a stored width and height come to 0: the full screen, not just its
    // available area.
    const QSize screenTwips(PixelsToTwipsX(screen.width()), PixelsToTwipsY(screen.height()));
    // A window is never restored smaller than the slip and the status bar: 7365 x 4455.
    const QSize smallest(7365, 3465 + 300 + 690);
    struct Row {
        const char *stored;
        QPoint pos;
        QSize size;  // outer, in twips
    };
    // Numbers are rounded first, so 1499.6 becomes 1500, and -0.4 and -0.5 become 0 rather than a
    // negative size. Missing or unreadable numbers count as 0. Each side below the minimum is
    // raised by itself: 6000 by 4500 opens as 7365 by 4500. The literal pixel positions take 15
    // twips to the pixel, so 1500, 750 is 100, 50.
    const Row rows[] = {
        {" 1500, 750, 9000, 6990", QPoint(100, 50), QSize(9000, 6990)},
        {" 100, 200, 0, 0", QPoint(TwipsToPixelsX(100), TwipsToPixelsY(200)), screenTwips},
        {" 1500, 750, 6000, 4500", QPoint(100, 50), QSize(7365, 4500)},
        {"-300, -150, 9000, 6990", QPoint(-20, -10), QSize(9000, 6990)},
        {" 1499.6, 750.4, 9000, 6990", QPoint(100, 50), QSize(9000, 6990)},
        {"garbage", QPoint(0, 0), screenTwips},
        {" 1500", QPoint(100, 0), screenTwips},
        {" 1500, 750, -0.4, -0.5", QPoint(100, 50), screenTwips},
        {" 1500, 750, 7365, 7", QPoint(100, 50), smallest},
        {" 1500, 750, 1, 1", QPoint(100, 50), smallest},
        {" 1500, 750, 22, 6345", QPoint(100, 50), QSize(7365, 6345)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        frmMain w;
        EXPECT_EQ(w.pos(), row.pos);
        EXPECT_EQ(QSize(w.Width(), w.Height()), row.size);
    }
}

TEST(MainWindowPlacement, UnusableSizeIsNotStoredAgain)
{
    SaveSetting(Prefs, QStringLiteral("Startup"), QStringLiteral(" 1500, 750, 7365, 7"));
    auto window = ShownWindow();
    EXPECT_TRUE(window->isVisible());
    // height() leaves out the window frame, so the bound is lower than the outer 4455 that is
    // stored at close.
    EXPECT_GE(window->height(), TwipsToPixelsY(3465 + 300));
    window->close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 1500, 750, 7365, 4455"));
}

TEST(MainWindowPlacement, TitleBarOffEveryScreenIsMovedOntoTheNearest)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Outer size in pixels, 491 by 423 at 15 twips to the pixel; the right and bottom rows
    // subtract it so that the whole window ends at the screen's edge.
    const QSize outer(TwipsToPixelsX(7365), TwipsToPixelsY(6345));
    struct Row {
        const char *stored;
        QPoint pos;
    };
    // Only the coordinate that is off the screen changes. In the first row the title bar is 30
    // pixels above the top, which counts as off although most of the window's height is below it.
    // QRect's right() and bottom() are the last pixel inside, hence the + 1.
    const Row rows[] = {
        {" 1500, -450, 7365, 6345", QPoint(100, screen.top())},
        {" 1500, -6000, 7365, 6345", QPoint(100, screen.top())},
        {"-12000, 750, 7365, 6345", QPoint(screen.left(), 50)},
        {" 30000, 750, 7365, 6345", QPoint(screen.right() + 1 - outer.width(), 50)},
        {" 1500, 30000, 7365, 6345", QPoint(100, screen.bottom() + 1 - outer.height())},
        {"-30000, -30000, 7365, 6345", screen.topLeft()},
        // Part of the title bar on the screen is enough to drag the window by.
        {"-7000, -150, 7365, 6345", QPoint(TwipsToPixelsX(-7000), -10)},
        {" 11900, 8900, 7365, 6345", QPoint(TwipsToPixelsX(11900), TwipsToPixelsY(8900))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        frmMain w;
        EXPECT_EQ(w.pos(), row.pos);
        EXPECT_EQ(QSize(w.Width(), w.Height()), QSize(7365, 6345));
    }
}

// Two screens: "left" 0,0 800x600 and "right" 800,200 1024x768 (CTest's twoscreens run).
TEST(TwoScreens, TitleBarOffBothScreensIsMovedOntoTheNearer)
{
    if (QApplication::screens().size() < 2)
        GTEST_SKIP() << "runs on the two screens of twoscreens.json";
    struct Row {
        const char *stored;
        QPoint pos;
    };
    // The second row starts at pixel 900, 50: 100 past the left screen's edge at 800 but 150 above
    // the right screen's top at 200, so it goes left, to 800 - 491 = 309, and keeps its height of
    // 50.
    const Row rows[] = {
        {" 30000, 750, 7365, 6345", QPoint(800 + 1024 - 491, 200)},  // far right: onto the right screen
        {" 13500, 750, 7365, 6345", QPoint(800 - 491, 50)},          // above the right one, nearer the left
        {" 1500, 10500, 7365, 6345", QPoint(100, 600 - 423)},        // below the left one
        {" 22500, 4500, 7365, 6345", QPoint(1500, 300)},             // on the right screen: stays
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        frmMain w;
        EXPECT_EQ(w.pos(), row.pos);
    }
}


TEST(MainWindowPlacement, PlacementThatCannotBeUsedCentresTheWindow)
{
    SaveSetting(Prefs, QStringLiteral("Startup"), QString());
    frmMain centred;
    // The centre is taken from a window opened with an empty setting, and the rows below must land
    // on the same point. The check against 2475, 1890 shows that it is not simply the designed
    // place.
    const QPoint centre = centred.pos();
    const QSize designed(7365, 6345);
    EXPECT_EQ(QSize(centred.Width(), centred.Height()), designed);
    EXPECT_NE(centre, QPoint(TwipsToPixelsX(2475), TwipsToPixelsY(1890)));
    // One bad number discards the whole placement, good numbers included. Four rows hold a number
    // outside -32768 to 32767, such as -32769, and one a negative width that does not round to 0.
    const char *rows[] = {" 40000, 100, 6000, 4500", " 100, -32769, 6000, 4500", " 100, 100, 99999, 4500",
                          " 100, 100, -6000, 4500", " 1e300, 0, 0, 0"};
    for (const char *stored : rows) {
        SCOPED_TRACE(stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(stored));
        frmMain w;
        EXPECT_EQ(w.pos(), centre);
        EXPECT_EQ(QSize(w.Width(), w.Height()), designed);
    }
}

TEST(MainWindowPlacement, ClosingMaximisedKeepsThePlacementStoredEarlier)
{
    // A width of 6000 would be raised to 7365 on opening, so finding 6000 again after the close
    // shows that Startup was not rewritten. PokeHWND is still reset to 0.
    SaveSetting(Prefs, QStringLiteral("Startup"), QStringLiteral(" 1500, 750, 6000, 4500"));
    frmMain w;
    w.showMaximized();
    QApplication::processEvents();
    w.close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 1500, 750, 6000, 4500"));
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QStringLiteral("0"));
}

TEST(MainWindow, UnloadRunsOnce)
{
    auto window = ShownWindow();
    window->close();
    EXPECT_TRUE(ShutDownUnderWay());
    // A second close unloads nothing more: what the first stored stays.
    SaveSetting(Prefs, QStringLiteral("Startup"), QStringLiteral(" 1, 2, 3, 4"));
    // Marker values that an unload would overwrite, Startup with the real placement and PokeHWND
    // with 0, so both surviving shows that the second close stored nothing.
    SaveSetting(Prefs, QStringLiteral("PokeHWND"), QStringLiteral(" 77"));
    window->close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 1, 2, 3, 4"));
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QStringLiteral(" 77"));
}
