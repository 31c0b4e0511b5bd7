// The main window's controls as designed: their places, captions and fonts, its pictures, the
// state it loads in, and the manual its help shows.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "platform/help.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "windowuser.h"

// Compares a freshly shown main window with tables of designed positions, captions and sizes, then
// follows the help manual from page to page. The tables hold twips, and Twips() turns them into
// the pixels that the widgets report. State that loading leaves behind, such as hidden controls,
// the running timer, the chosen tab and the picture lists, is read from the same window. The
// manual test starts from index.html and opens what its links name, so a link to a missing page
// fails the test.
TEST(MainWindow, ControlsStandAtTheirDesignedPlaces)
{
    // At 96 dpi a pixel is 15 twips, so a left of 450 means 30 pixels. At another resolution the
    // test stops here, before the tables produce a run of misleading failures.
    ASSERT_EQ(LogicalDpiX(), 96);
    auto window = ShownWindow();
    frmMain &w = *window;
    struct Row {
        QWidget *control;
        const char *caption;
        int left, top;
    };
    const Row rows[] = {
        {w.laMsg[0], "&Date/Time", 450, 525}, {w.laMsg[2], "T&o", 420, 915},
        {w.laMsg[3], "&Caller", 420, 1335}, {w.laMsg[4], "Of", 420, 1695},
        {w.laMsg[5], "Phone", 420, 2100}, {w.laMsg[6], "&Note", 420, 2490},
        {w.chMsg[0], "Te&lephoned", 4200, 525}, {w.chMsg[1], "&Returned Call", 4200, 825},
        {w.chMsg[2], "Ple&ase Call", 4200, 1155}, {w.chMsg[3], "&Will Call Back", 4200, 1485},
        {w.chMsg[4], "&Stopped By", 4200, 1800}, {w.chMsg[5], "&Urgent", 4200, 2130},
        {w.chMsg[6], "Returned Call", 5775, 780}, {w.chMsg[7], "Left Message", 5775, 1110},
        {w.chMsg[8], "Try Again", 5775, 1425}, {w.chMsg[9], "Forwarded", 5775, 1725},
        {w.Label2, "Follow-Up", 5760, 450}, {w.cbForward, "Forward...", 5790, 2055},
        {w.Label3, "Taken By", 1110, 3135}, {w.laBy, "", 2205, 3135},
        {w.chkReturnReceipt, "Return Receipt Re&quested", 3480, 3150},
        {w.lblReceiptStatus, "", 5850, 3210}, {w.cmdIgnore, "Ignore", 5850, 3150},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        QString caption;
        // A control that is neither a label nor a button leaves the caption empty, and so matches
        // only a row whose caption is "".
        if (auto *label = qobject_cast<QLabel *>(row.control))
            caption = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(row.control))
            caption = button->text();
        EXPECT_EQ(caption, QLatin1String(row.caption));
        // Only the corner is compared, so the width and height are passed as 0.
        EXPECT_EQ(row.control->pos(), Twips(row.left, row.top, 0, 0).topLeft());
    }

    struct Box {
        QWidget *control;
        int left, top, width, height;
    };
    // These controls have a designed size as well, so their whole geometry is compared.
    const Box boxes[] = {
        {w.tbMsg[1], 1440, 480, 1500, 360}, {w.tbMsg[2], 2955, 480, 1155, 360},
        {w.tbMsg[3], 1440, 870, 2415, 360}, {w.tbMsg[4], 1440, 1260, 2655, 360},
        {w.tbMsg[5], 1440, 1650, 2655, 360}, {w.tbMsg[6], 1440, 2055, 2640, 360},
        {w.imgBorder, 45, 420, 300, 3015}, {w.Toolbar1, 3840, 870, 345, 390},
        {w.lstRecipients, 1575, 1215, 2535, 780},
    };
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.control->objectName().toStdString());
        EXPECT_EQ(box.control->geometry(), Twips(box.left, box.top, box.width, box.height));
    }
    // The note box follows the window's width: 7365 less its left and 240.
    EXPECT_EQ(w.tbMsg[7]->geometry(), Twips(1440, 2460, 7365 - 1440 - 240, 645));
    EXPECT_EQ(w.toolbarMain->height(), TwipsToPixelsY(405));

    // The boxes of the slip count from 1, while the labels and check boxes above start at 0.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(w.tbMsg[i]->font().bold()) << i;
        EXPECT_DOUBLE_EQ(w.tbMsg[i]->font().pointSizeF(), 9.75) << i;
    }
    // The scroll bar must show even while the note fits its box.
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(w.tbMsg[7])->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(w.Label2->font().bold());
    EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    // The buddy is what makes Alt+C, from the caption "&Caller", move the focus to the caller's
    // box.
    EXPECT_EQ(w.laMsg[3]->buddy(), w.tbMsg[4]);

    // isHidden() reports that the control itself is hidden, whatever its parent's state, so these
    // checks do not pass merely because the window is not on screen.
    EXPECT_TRUE(w.lstRecipients->isHidden());
    EXPECT_TRUE(w.cmdIgnore->isHidden());
    EXPECT_TRUE(w.txtPoke->isHidden());
    EXPECT_FALSE(w.cbForward->isEnabled());
    for (int i = 6; i <= 9; ++i)
        EXPECT_FALSE(w.chMsg[i]->isEnabled()) << i;
    // The interval is in milliseconds, so the timer fires once a minute, and loading has already
    // started it.
    EXPECT_EQ(w.Timer1->interval(), 60000);
    EXPECT_TRUE(w.Timer1->isActive());

    EXPECT_EQ(w.lvMsgs->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(w.lvMsgs->headerItem()->text(1), QStringLiteral("Phone"));
    EXPECT_EQ(w.lvMsgs->headerItem()->text(2), QStringLiteral("Date"));
    EXPECT_EQ(w.lvMsgs->columnWidth(0), TwipsToPixelsX(2300));
    EXPECT_EQ(w.lvMsgs->columnWidth(1), TwipsToPixelsX(1607));
    EXPECT_EQ(w.lvMsgs->pos(), Twips(165, 3855, 0, 0).topLeft());
    // Both lists share one place, so only one of them may be visible at a time; on the Pending tab
    // it is lvMsgs.
    EXPECT_EQ(w.dblstMessages->pos(), w.lvMsgs->pos());
    EXPECT_TRUE(w.dblstMessages->isHidden());
    EXPECT_TRUE(w.lvMsgs->isVisible());
    EXPECT_EQ(w.SelectedTabKey(), QStringLiteral("Pending"));

    // Pictures: 8 toolbar, 4 list icons in two sizes, 2 border strips, 1 arrow, none empty.
    const std::pair<const ImageList *, int> lists[] = {
        {&w.imglstToolbarSmall, 8}, {&w.imglstSmall, 4}, {&w.imglstLarge, 4}, {&w.imglstBorders, 2}, {&w.imglstArrow, 1}};
    for (const auto &[list, count] : lists) {
        // The count must hold before the loop, which asks for pictures by numbers from 1 to count.
        ASSERT_EQ(list->count(), count);
        for (int i = 1; i <= count; ++i) {
            const QImage image = list->picture(i).pixmap(list->imageSize()).toImage();
            ASSERT_FALSE(image.isNull());
            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    painted += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
            // A pixel counts as painted when it is not fully transparent. A picture of 16 by 16
            // has 256 pixels and so needs more than 32 painted.
            EXPECT_GT(painted, image.width() * image.height() / 8) << "picture " << i << " is nearly blank";
        }
    }
    EXPECT_EQ(w.lvMsgs->iconSize(), QSize(16, 16));
}

TEST(Manual, EveryPageAndLinkIsThere)
{
    frmMain w;  // loads the resources
    EXPECT_EQ(QtHelpService::contextPage(HelpContext::Preferences), QUrl(QStringLiteral("qrc:/help/preferences.html")));
    // A context number without a page falls back to the contents page.
    EXPECT_EQ(QtHelpService::contextPage(999), QtHelpService::contentsPage());
    QStringList pages = {QStringLiteral("index.html")};
    // The list grows while it is walked, so the size is read anew on each pass and pages are
    // reached by index; iterators would not survive the appending.
    for (int i = 0; i < pages.size(); ++i) {
        QFile file(QStringLiteral(":/help/") + pages[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pages[i].toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << pages[i].toStdString();
        // The match stops at a quote or a #, so "a.html#top" gives a.html, and a link within the
        // same page, "#top", gives no match.
        const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Pages that link to each other are queued once, which lets the loop end.
            if (!pages.contains(target))
                pages << target;
        }
    }
    EXPECT_GE(pages.size(), 6);
    EXPECT_TRUE(pages.contains(QStringLiteral("preferences.html")));
}
