// The About box.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "mainwin/frmabout.h"
#include "mainwin/frmmain.h"
#include "platform/twips.h"
#include "platform/versioninfo.h"
#include "qtprint.h"
#include "windowuser.h"

// Checks the About box in three ways: its texts, place and window buttons as built, the version
// line made from a version text, and its closing by OK or Escape. The first two tests never show
// the box, while the last opens it from the main window's menu and answers it from a timer.
TEST(AboutBox, ShowsTheProgramAndItsVersion)
{
    frmMain main;
    main.move(100, 80);
    // Declared after its parent, so it is destroyed first and the parent never tries to delete a
    // box that lives on the stack.
    frmAbout about(&main);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("MAPI Ringwell"));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral("MAPI Ringwell"));
    const VersionInfo version = ProgramVersion();
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version  %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision));
    EXPECT_EQ(frmAbout::VersionLine(4, 0, 52), QStringLiteral("Version  4.0.52"));
    EXPECT_FALSE(about.lblCompany->text().isEmpty());
    EXPECT_TRUE(about.lblCopyright->text().startsWith(QStringLiteral("Copyright")));
    // The box is never shown here, so its place must be set while it is built, which is why the
    // main window moves first.
    EXPECT_EQ(about.pos(), QPoint(100 + TwipsToPixelsX(1200), 80 + TwipsToPixelsY(1200)));
    EXPECT_TRUE(about.cmdOK->isDefault());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(AboutBox, VersionComesFromTheVersionText)
{
    const VersionInfo info = ParseVersion(QStringLiteral("4.0.52"));
    EXPECT_EQ(frmAbout::VersionLine(info.major, info.minor, info.revision), QStringLiteral("Version  4.0.52"));
    // Parts absent from the text count as zero, so "2" reads as 2.0.0.
    const VersionInfo shortOne = ParseVersion(QStringLiteral("2"));
    EXPECT_EQ(frmAbout::VersionLine(shortOne.major, shortOne.minor, shortOne.revision), QStringLiteral("Version  2.0.0"));
}

TEST(AboutBox, OkAndEscapeBothCloseIt)
{
    struct Row {
        const char *what;
        bool escape;
    };
    const Row rows[] = {{"OK", false}, {"Escape", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        frmMain main;
        main.show();
        bool seen = false;
        // Queued before the menu item is triggered, because that call returns only once the box
        // closes; the timer fires inside the box's own event loop.
        QTimer::singleShot(0, &main, [&] {
            auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            seen = true;
            if (row.escape)
                QTest::keyClick(about, Qt::Key_Escape);
            else
                QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        });
        // Help > About shows the box modally; the timer answers it.
        MenuItem(main, QStringLiteral("&Help"), QStringLiteral("&About"))->trigger();
        // Fails if the timer met no About box, since the assertion in the lambda leaves only the
        // lambda.
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
