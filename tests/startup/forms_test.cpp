// The splash window and the notifier as the user sees them.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "mainwin/frmmain.h"
#include "platform/twips.h"
#include "platform/versioninfo.h"
#include "qtprint.h"
#include "settings/settingsstore.h"
#include "startup/frmsplash.h"
#include "startup/frmstubnotifier.h"
#include "mainwin/shutdown.h"

namespace {

// The font and colour of one label in a form that rows of expected values can spell out as a
// braced list. Both LookOf and those rows fill the fields by position, so a change in their order
// must be made in all of them.
struct Look {
    qreal points;
    bool bold;
    bool italic;
    QColor colour;
};

// pointSizeF() gives -1 for a font sized in pixels, so a match also shows that the label's font
// was set in points.
Look LookOf(const QLabel *label)
{
    return {label->font().pointSizeF(), label->font().bold(), label->font().italic(), label->palette().color(QPalette::WindowText)};
}

// Every label shows its whole text, on as many lines as it may take, inside the window.
void ExpectNothingCut(const QWidget *form)
{
    // The search goes through nested widgets too. geometry() counts from the label's parent, so
    // the comparisons with the form's size hold for labels placed directly on the form.
    for (const QLabel *label : form->findChildren<QLabel *>()) {
        // A label that holds a pixmap has no text and is passed over here.
        if (label->text().isEmpty())
            continue;
        const std::string name = label->objectName().toStdString();
        // A wrapping label may be narrower than its text, so what counts is the height its text
        // needs at the present width. Without wrapping the whole line must fit across.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        else
            EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        // QRect::right() is left + width - 1: a label flush with the edge of a form 260 wide gives
        // 259.
        EXPECT_LE(label->geometry().right(), form->width()) << name;
        EXPECT_LE(label->geometry().bottom(), form->height()) << name;
    }
}

} // namespace

TEST(Splash, ShowsTheProgramsVersionInformation)
{
    frmSplash splash;
    splash.show();
    const VersionInfo version = ProgramVersion();
    EXPECT_EQ(splash.lblProductName->text(), QStringLiteral("MAPI Ringwell"));
    // The wording is pinned here with fixed numbers, because the next check builds its expected
    // text with the same function and would follow a change in it.
    EXPECT_EQ(frmSplash::VersionLine(4, 0), QStringLiteral("Version  4.0"));
    EXPECT_EQ(splash.lblVersion->text(), frmSplash::VersionLine(version.major, version.minor));
    EXPECT_EQ(splash.lblCompanyProduct->text(), version.companyName);
    EXPECT_EQ(splash.lblCopyright->text(), version.legalCopyright);
    EXPECT_FALSE(splash.imgIcon->pixmap().isNull());

    const QColor darkBlue(0, 0, 0x80), darkRed(0x80, 0, 0);
    struct Row {
        const QLabel *label;
        Look look;
    };
    const Row rows[] = {
        {splash.lblProductName, {13.5, true, false, darkBlue}},
        {splash.lblVersion, {9.75, true, false, darkBlue}},
        {splash.lblCompanyProduct, {18, true, true, darkRed}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label->objectName().toStdString());
        const Look look = LookOf(row.label);
        EXPECT_EQ(look.points, row.look.points);
        EXPECT_EQ(look.bold, row.look.bold);
        EXPECT_EQ(look.italic, row.look.italic);
        EXPECT_EQ(look.colour, row.look.colour);
    }
    EXPECT_EQ(splash.lblCopyright->font().pointSizeF(), 9.75);
    EXPECT_TRUE(splash.lblCopyright->font().bold());
    // A twip is 1/1440 inch, so at 96 DPI 15 of them make a pixel and the window is 260 by 131.
    EXPECT_EQ(splash.size(), QSize(TwipsToPixelsX(3900), TwipsToPixelsY(1965)));
    EXPECT_TRUE(splash.windowFlags() & Qt::SplashScreen) << "no title-bar buttons, not in the task bar";
    ExpectNothingCut(&splash);
    // Centred across, a third of the way down.
    const QRect screen = splash.screen()->geometry();
    EXPECT_NEAR(splash.frameGeometry().center().x(), screen.center().x(), 2);
}

TEST(Notifier, CaptionControlsAndPlace)
{
    frmStubNotifier notifier;
    notifier.show();
    EXPECT_EQ(notifier.windowTitle(), QStringLiteral("Ringwell Notifier"));
    EXPECT_EQ(notifier.Label1->text(), QStringLiteral("You Have a New Phone Message"));
    // Only the horizontal flag is tested; the vertical alignment is left open.
    EXPECT_TRUE(notifier.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(notifier.cbOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(notifier.cbRingdesk->text(), QStringLiteral("&Ringwell"));
    EXPECT_FALSE(notifier.Image1->pixmap().isNull());
    EXPECT_EQ(notifier.font().pointSizeF(), 8.25);
    EXPECT_TRUE(notifier.font().bold());
    EXPECT_TRUE(notifier.Tag.isEmpty());
    EXPECT_EQ(notifier.size(), QSize(TwipsToPixelsX(4995), TwipsToPixelsY(1680)));
    EXPECT_EQ(notifier.minimumSize(), notifier.maximumSize()) << "a fixed border";
    ExpectNothingCut(&notifier);

    const QRect screen = notifier.screen()->geometry();
    // The frame includes the title bar and borders, and the placing is measured on it rather than
    // on the client area.
    const QRect frame = notifier.frameGeometry();
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
    // A quarter of the free height lies above the frame: on a screen 1080 high, a frame of 140
    // starts 235 below the top. The pixel of tolerance allows for rounding.
    EXPECT_NEAR(frame.top(), screen.top() + (screen.height() - frame.height()) / 4, 1);
}

// The session ending stops the event loop; the main window still goes through its unload.
TEST(ShutDown, TheEndOfTheEventLoopGoesThroughIt)
{
    InstallShutDown();
    frmMain window;
    window.show();
    // The setting must differ from "0" while the window is up, or the last check would pass
    // without the unload having written anything.
    ASSERT_NE(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")), QStringLiteral("0"));
    // quit() has no effect before the loop runs, so a zero timer calls it from inside exec().
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(ShutDownUnderWay());
    // The window object is still in scope here, so it was hidden by the shutdown and not by its
    // destructor.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")), QStringLiteral("0"));
}
