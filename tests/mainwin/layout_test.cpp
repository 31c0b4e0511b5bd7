// The main window as the user sees it, at the resolution the test runs at (CTest runs these at
// 96 and at 144 DPI): every caption whole and no control over another in both views of the
// slip, the lists reaching down to the status bar, the columns at their widths, the status
// panels.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

#include "layoutcheck.h"
#include "mail/messages.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/twips.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

// The arrow button sits on the recipient box's right edge; the lists lie on the tab strip.
QList<WidgetPair> DesignedOverlaps(const frmMain &w)
{
    return {WidgetPair(w.tbMsg[3], w.Toolbar1), WidgetPair(w.tabMessages, w.lvMsgs),
            WidgetPair(w.tabMessages, w.dblstMessages)};
}

// A received message on the slip, every box ticked, with the longest texts the labels take;
// twelve pending messages, three of them unread, each received at the time whose text is
// longest.
void FillSlip(frmMain &w)
{
    w.FillingSlip = true;
    for (QCheckBox *box : w.chMsg) {
        box->setEnabled(true);
        box->setChecked(true);
    }
    w.FillingSlip = false;
    w.chkReturnReceipt->setChecked(true);
    w.cbForward->setEnabled(true);
    w.laBy->setText(QStringLiteral("Dana Ruiz"));
    if (Messages::shared().Count() == 0) {
        for (int i = 0; i < 12; ++i)
            Messages::shared().Add(QString::number(i), QStringLiteral("PHONE: ! Ann Lee\t555-1234"),
                                   QStringLiteral("2026/12/28 12:58"), i >= 3, QStringLiteral("Ann Lee"), QString());
        w.ShowPendingList();
    }
    w.lblReceiptStatus->setText(QStringLiteral("(Not Received)"));
    w.UpdateStatusBar();
}

QString Faults(const QStringList &faults)
{
    return faults.join(QLatin1Char('\n'));
}

} // namespace

TEST(Layout, EveryCaptionIsWholeAndNoControlCoversAnother)
{
    SCOPED_TRACE(QStringLiteral("%1 dpi").arg(LogicalDpiX()).toStdString());
    ScriptedBoxesScope boxes;  // the receipt view offers to make the log file it shows
    auto window = ShownWindow();
    frmMain &w = *window;
    FillSlip(w);
    QApplication::processEvents();
    {
        SCOPED_TRACE("the slip of a message");
        const QStringList faults = LayoutFaults(w.centralWidget(), DesignedOverlaps(w));
        EXPECT_TRUE(faults.isEmpty()) << Faults(faults).toStdString();
    }
    // The receipt view shows a logged message with the Ignore button in the status label's place.
    w.SelectTab(QStringLiteral("ReceiptRequested"));
    FillSlip(w);
    w.lblReceiptStatus->hide();
    w.cmdIgnore->show();
    QApplication::processEvents();
    {
        SCOPED_TRACE("the receipt view");
        const QStringList faults = LayoutFaults(w.centralWidget(), DesignedOverlaps(w));
        EXPECT_TRUE(faults.isEmpty()) << Faults(faults).toStdString();
    }
    for (const QString &key : w.StatusBar1->PanelKeys()) {
        const int needed = w.StatusBar1->fontMetrics().horizontalAdvance(w.StatusBar1->PanelText(key));
        EXPECT_LT(needed, w.StatusBar1->PanelRect(key).width()) << key.toStdString();
    }
}

TEST(Layout, ColumnsKeepTheirWidthsAtAnySize)
{
    auto window = ShownWindow();
    const int widths[] = {TwipsToPixelsX(2300), TwipsToPixelsX(1607), TwipsToPixelsX(1900)};
    for (const QSize outer : {QSize(7365, 6345), QSize(12000, 8000)}) {
        SCOPED_TRACE(outer.width());
        window->Move(1500, 750, outer.width(), outer.height());
        QApplication::processEvents();
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(window->lvMsgs->columnWidth(column), widths[column]) << column;
    }
}

TEST(Layout, TabsAndListsReachDownToTheStatusBar)
{
    struct Row {
        const char *what;
        bool statusBar;
        int width, height;  // outer, in twips
    };
    const Row rows[] = {
        {"designed size", true, 7365, 6345},
        {"designed size without the status bar", false, 7365, 6345},
        {"large", true, 12000, 9000},
        {"large without the status bar", false, 12000, 9000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Settings::shared().SetStatusBar(row.statusBar);
        auto window = ShownWindow();
        window->Move(1500, 750, row.width, row.height);
        QApplication::processEvents();
        const int tabBottom = window->tabMessages->mapTo(window.get(), window->tabMessages->rect().bottomLeft()).y();
        const int listBottom = window->lvMsgs->mapTo(window.get(), window->lvMsgs->rect().bottomLeft()).y();
        const int floor = row.statusBar ? window->StatusBar1->geometry().top() : window->height();
        EXPECT_LT(tabBottom, floor);
        EXPECT_LT(floor - tabBottom, TwipsToPixelsY(150)) << "an empty band above the bottom edge";
        EXPECT_LT(listBottom, tabBottom);
    }
}

namespace {
QStringList warnings;
void RecordWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
    warnings << message;
}
} // namespace

TEST(Layout, StatusPanelsOfATinyWindowAreEmptyNotNegative)
{
    auto window = ShownWindow();
    for (const QSize size : {QSize(1, 1), QSize(6, 300), QSize(40, 200), QSize(300, 40)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QApplication::processEvents();
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
        (void)window->StatusBar1->grab();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        for (const QString &key : window->StatusBar1->PanelKeys()) {
            const QRect panel = window->StatusBar1->PanelRect(key);
            EXPECT_GE(panel.width(), 0) << key.toStdString();
            EXPECT_GE(panel.height(), 0) << key.toStdString();
        }
    }
}
