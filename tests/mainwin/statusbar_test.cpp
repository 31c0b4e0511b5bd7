// The main window's status bar: the pending counts, the log and caller panels as the settings
// say, clicking a panel to switch the log or caller search, the panels' widths, and the Status
// Bar item that hides and shows it across runs.
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "callerfixture.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/messages.h"
#include "mainwin/frmmain.h"
#include "mainwin/statuspanels.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "windowuser.h"

namespace {

// The collection as a fetch of that many phone messages leaves it, that many of them unread.
void Collect(int total, int unread)
{
    // The collection is one shared object, so it is emptied first; messages left by an earlier row
    // or test would otherwise be added to the counts.
    Messages &messages = Messages::shared();
    messages.Clear();
    // The read flag passed is i >= unread, so the unread messages come first: with a total of 3
    // and 1 unread, message 0 is unread and messages 1 and 2 are read. An unread count above the
    // total would simply leave them all unread.
    for (int i = 0; i < total; ++i)
        messages.Add(QString::number(i), QStringLiteral("PHONE: Caller %1\t555").arg(i), QStringLiteral("2026/12/18 09:05"),
                     i >= unread, QStringLiteral("Ann Lee"), QString());
}

} // namespace

TEST(MainWindow, PendingPanelShowsTheCounts)
{
    frmMain w;
    struct Row {
        int total, unread;
        const char *text;
    };
    // The empty collection still gets its full text with zeros, and 1250 is written without a
    // thousands separator.
    const Row rows[] = {{3, 1, "3 Pending Messages, 1 Unread"}, {0, 0, "0 Pending Messages, 0 Unread"}, {1250, 12, "1250 Pending Messages, 12 Unread"}};
    for (const Row &row : rows) {
        Collect(row.total, row.unread);
        w.RefreshMsgCount();
        EXPECT_EQ(w.StatusBar1->PanelText(PanelKey::Pending), QLatin1String(row.text));
    }
}

TEST(MainWindow, LogAndCallerPanelsFollowTheSettings)
{
    struct Row {
        bool log, caller;
        const char *logText, *callerText;
    };
    // All four combinations, so that a panel following the other panel's setting would fail at
    // least one row.
    const Row rows[] = {
        {false, false, "Message Log - OFF", "Caller Search - OFF"},
        {true, false, "Message Log - ON", "Caller Search - OFF"},
        {false, true, "Message Log - OFF", "Caller Search - ON"},
        {true, true, "Message Log - ON", "Caller Search - ON"},
    };
    frmMain w;
    const QStringList keys = w.StatusBar1->PanelKeys();
    // The comparison covers the order of the keys too, not just which ones there are.
    EXPECT_EQ(keys, QStringList({"Pending", "Log", "Caller"}));
    for (const Row &row : rows) {
        Settings::shared().SetMessageLogEnabled(row.log);
        Settings::shared().SetCallerEnabled(row.caller);
        w.UpdateStatusBar();
        EXPECT_EQ(w.StatusBar1->PanelText(PanelKey::Log), QLatin1String(row.logText));
        // A panel's enabled state is held apart from its text, so both are checked against the
        // same setting.
        EXPECT_EQ(w.StatusBar1->PanelEnabled(PanelKey::Log), row.log);
        EXPECT_EQ(w.StatusBar1->PanelText(PanelKey::Caller), QLatin1String(row.callerText));
        EXPECT_EQ(w.StatusBar1->PanelEnabled(PanelKey::Caller), row.caller);
    }
    // A stored switch that is not a Boolean shows as off.
    SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("maybe"));
    // The last row left the panel at ON, so the OFF expected here can only come from reading the
    // stored text "maybe" again.
    w.UpdateStatusBar();
    EXPECT_EQ(w.StatusBar1->PanelText(PanelKey::Log), QStringLiteral("Message Log - OFF"));
    Settings::shared().SetMessageLogEnabled(false);
}

TEST(MainWindow, ClickingTheLogPanelTwiceLeavesTheLogAsItWas)
{
    // Declared before the window, so it is destroyed after it: a message box raised while the
    // window closes still meets the script.
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    Settings::shared().SetMessageLogEnabled(false);
    Collect(2, 1);
    window->UpdateStatusBar();
    ClickPanel(*window, PanelKey::Log);
    EXPECT_TRUE(Settings::shared().MessageLogEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(PanelKey::Log), QStringLiteral("Message Log - ON"));
    // Any click on the bar brings the pending count up to date.
    EXPECT_EQ(window->StatusBar1->PanelText(PanelKey::Pending), QStringLiteral("2 Pending Messages, 1 Unread"));
    // The second click starts from the state the first one left, which checks the way back from on
    // to off as well.
    ClickPanel(*window, PanelKey::Log);
    EXPECT_FALSE(Settings::shared().MessageLogEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(PanelKey::Log), QStringLiteral("Message Log - OFF"));
    EXPECT_FALSE(window->StatusBar1->PanelEnabled(PanelKey::Log));
    // The log is neither opened nor closed here: no file is asked for or made.
    EXPECT_FALSE(LogTableOpen());
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST(MainWindow, CallerPanelSwitchesCallerSearch)
{
    struct Row {
        const char *what;
        bool enabledBefore;
        bool fileThere;  // else the file is missing, and not to be made
        bool enabledAfter;
        int boxes;
    };
    const Row rows[] = {
        {"on when the file opens", false, true, true, 0},
        {"stays off when it does not", false, false, false, 1},
        {"off closes the file", true, true, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedBoxesScope boxes;
        // A new folder for each row, so no caller file from an earlier row can be found in it.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("rgwell.mdb"));
        if (row.fileThere)
            ASSERT_TRUE(MakeCallerFile(file, Office()));
        else
            Settings::shared().SetCallerMDB(file);
        // The answer is queued in every row but needed in just the one with the missing file,
        // where No declines to make it. The count of boxes asked, checked below, shows that the
        // other rows never use it.
        boxes.boxes().answers = {MsgBoxAnswer::No};
        Settings::shared().SetCallerEnabled(row.enabledBefore);
        // The row that switches the search off needs a database that is really open, or the check
        // that the click closed it would prove nothing.
        if (row.enabledBefore)
            OpenCallerDatabase();
        auto window = ShownWindow();
        window->UpdateStatusBar();
        ClickPanel(*window, PanelKey::Caller);
        EXPECT_EQ(Settings::shared().CallerEnabled(), row.enabledAfter);
        // The setting and the open database must agree after the click: a search switched on
        // without its file would be as wrong as a file held open with the search off.
        EXPECT_EQ(CallerDbOpen(), row.enabledAfter);
        EXPECT_EQ(window->StatusBar1->PanelEnabled(PanelKey::Caller), row.enabledAfter);
        EXPECT_EQ(int(boxes.boxes().asked.size()), row.boxes) << "the offer to make the missing file";
        EXPECT_EQ(QFile::exists(file), row.fileThere);
        // Closed before the end of the row, because the temporary folder deletes the file when it
        // goes out of scope.
        CloseCallerDatabase();
    }
}

TEST(MainWindow, PanelsSpringAboveTheirMinimumsAndStayInReach)
{
    auto window = ShownWindow();
    StatusPanels *bar = window->StatusBar1;
    const QStringList keys = {"Pending", "Log", "Caller"};
    // A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips: 5115 twips make 341 pixels and 3351
    // make about 223. Together that is some 787 pixels, well under the 1400 set first and well
    // over the 491 set later.
    const int minimums[] = {TwipsToPixelsX(5115), TwipsToPixelsX(3351), TwipsToPixelsX(3351)};
    window->resize(1400, 500);
    // Lets the resize and the layout it causes run before the panel rectangles are read.
    QApplication::processEvents();
    // The space beyond the minimums has to be shared equally, so the first panel's surplus is the
    // measure for the other two. The tolerance of 2 pixels allows for rounding.
    const int extra = bar->PanelRect(keys[0]).width() - minimums[0];
    EXPECT_GT(extra, 0);
    EXPECT_NEAR(bar->PanelRect(keys[1]).width() - minimums[1], extra, 2);
    EXPECT_NEAR(bar->PanelRect(keys[2]).width() - minimums[2], extra, 2);
    // The designed window is narrower than the minimums: every panel is still on the bar.
    window->resize(491, 423);
    QApplication::processEvents();
    for (const QString &key : keys) {
        const QRect panel = bar->PanelRect(key);
        EXPECT_GT(panel.width(), 100) << key.toStdString();
        // QRect::right() is left + width - 1, so a panel that ends flush with the bar gives width
        // - 1 and passes.
        EXPECT_LE(panel.right(), bar->width()) << key.toStdString();
    }
}

TEST(MainWindow, StatusBarItemTogglesAndRemembers)
{
    auto window = ShownWindow();
    QAction *item = window->mnuStatusBar;
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(window->StatusBar1->isHidden());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Settings::shared().StatusBar());
    // Reads the text in the store itself, which is what the next run starts from.
    EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("StatusBar")), QStringLiteral("False"));
    item->trigger();
    EXPECT_FALSE(window->StatusBar1->isHidden());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Settings::shared().StatusBar());
}

TEST(MainWindow, LoadHidesTheStatusBarWhenTheSettingSaysSo)
{
    // Set before the window is constructed, since the window has to pick it up while loading.
    Settings::shared().SetStatusBar(false);
    frmMain w;
    // The window is never shown here, so isVisible() would be false in any case; isHidden() tells
    // whether the bar itself was hidden.
    EXPECT_TRUE(w.StatusBar1->isHidden());
    EXPECT_FALSE(w.mnuStatusBar->isChecked());
}
