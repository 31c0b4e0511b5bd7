// The data options dialog over the real main window with its message log tab open: another log
// file, or the same one made anew, is what the tab shows afterwards.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "callerfixture.h"
#include "data/frmdataoptions.h"
#include "data/jet/datacontrol.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "scriptedmessagebox.h"
#include "toolstest.h"

namespace {

// A log file holding one sent message for each caller.
void MakeLog(const QString &path, const QStringList &callers)
{
    ASSERT_TRUE(CreateLogDatabase(path));
    Settings::shared().SetMessageLog(path);
    Settings::shared().SetMessageLogEnabled(true);
    for (const QString &caller : callers) {
        LogSlip slip;
        slip.date = QStringLiteral("3/14/96");
        slip.time = QStringLiteral("9:00 AM");
        slip.to = QStringLiteral("Ann Lee");
        slip.caller = caller;
        QString errorText;
        ASSERT_GT(LogMessage(slip, errorText), 0);
    }
    CloseLogDatabase();
}

// The callers the open log tab lists, in alphabetical order.
QStringList Listed(const frmMain &window)
{
    QStringList callers;
    for (int row = 0; row < window.dataLog->rowCount(); ++row)
        callers << window.dataLog->data(window.dataLog->index(row)).toString().section(QStringLiteral("     "), 2, 2);
    callers.sort();
    return callers;
}

// Runs the dialog from the Tools menu and presses OK once the action has filled it in.
void DataOptions(frmMain &window, std::function<void(frmDataOptions &)> fill)
{
    QAction *command = nullptr;
    for (QAction *top : window.menuBar()->actions()) {
        for (QAction *item : top->menu()->actions()) {
            if (item->text() == QLatin1String("&Data Options..."))
                command = item;
        }
    }
    ASSERT_NE(command, nullptr);
    WhenShown<frmDataOptions>([fill](frmDataOptions *dialog) {
        fill(*dialog);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    command->trigger();
}

TEST(LogSwitch, TheOpenLogTabShowsTheFileTheDialogNames)
{
    DataFolder folder;
    const QString first = folder.file(QStringLiteral("msglog.mdb"));
    const QString second = folder.file(QStringLiteral("other.mdb"));
    MakeLog(second, {QStringLiteral("Karen Lee")});
    MakeLog(first, {QStringLiteral("Jones"), QStringLiteral("John Smith")});

    frmMain window;
    window.show();
    ASSERT_TRUE(Activate(&window));
    QTabBar *tabs = window.tabMessages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_EQ(Listed(window), QStringList({"John Smith", "Jones"}));

    ScriptedBoxesScope boxes;
    DataOptions(window, [&](frmDataOptions &dialog) { dialog.txtLogFile->setText(second); });
    EXPECT_EQ(Listed(window), QStringList{"Karen Lee"}) << "another file";
    EXPECT_EQ(Settings::shared().MessageLog(), second);

    // The file goes while the tab and the log hold it, and the dialog makes it anew.
    ASSERT_TRUE(QFile::remove(second));
    boxes.boxes().answers = {MsgBoxAnswer::Yes};
    DataOptions(window, [](frmDataOptions &) {});
    const std::vector<AskedBox> asked{
        {QStringLiteral("The Message Log Database Could Not Be Found.  Should A New Database Be Created?"),
         MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error")}};
    EXPECT_EQ(boxes.boxes().asked, asked);
    EXPECT_EQ(Listed(window), QStringList()) << "the new, empty file, not the one that went";
    EXPECT_TRUE(Settings::shared().MessageLogEnabled());
    CloseLogDatabase();
}

} // namespace
