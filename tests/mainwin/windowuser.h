#pragma once

// What the person at the main window does there and reads off it: the window in front, a click
// on a toolbar button, a menu item, a pending message, a box of the slip, a tab, a column header
// or a status panel; the boxes the slip shows ticked, a place in twips on a 96 DPI screen.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/twips.h"

// A main window shown, in front and with the focus, as the start-up leaves it.
inline std::unique_ptr<frmMain> ShownWindow()
{
    auto window = std::make_unique<frmMain>();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

inline void ClickButton(frmMain &window, const QString &key)
{
    QWidget *button = window.toolbarMain->widgetForAction(window.ToolbarButton(key));
    ASSERT_NE(button, nullptr) << key.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The arrow beside the To box.
inline void ClickArrow(frmMain &window)
{
    QTest::mouseClick(window.Toolbar1->widgetForAction(window.Toolbar1->actions().value(0)), Qt::LeftButton);
}

inline QAction *MenuItem(frmMain &window, const QString &menu, const QString &caption)
{
    for (QAction *top : window.menuBar()->actions()) {
        if (top->text() != menu)
            continue;
        for (QAction *item : top->menu()->actions()) {
            if (item->text() == caption)
                return item;
        }
    }
    ADD_FAILURE() << "no " << caption.toStdString() << " in " << menu.toStdString();
    return nullptr;
}

inline void ClickItem(frmMain &window, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = {})
{
    ASSERT_NE(item, nullptr);
    ListView *list = window.lvMsgs;
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// A click on the box itself, not on its caption's far end.
inline void ClickBox(frmMain &window, int index)
{
    QCheckBox *box = window.chMsg[index];
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

inline void ClickTab(frmMain &window, int index)
{
    QTabBar *bar = window.tabMessages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Column 0 to 2 of the pending list.
inline void ClickHeader(frmMain &window, int section)
{
    QHeaderView *header = window.lvMsgs->header();
    const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

inline void ClickPanel(frmMain &window, const QString &key)
{
    QTest::mouseClick(window.StatusBar1, Qt::LeftButton, {}, window.StatusBar1->PanelRect(key).center());
}

// The indices of the ticked boxes, as the note text writes them.
inline QString TickedBoxes(const frmMain &window)
{
    QString digits;
    for (int i = 0; i < 10; ++i) {
        if (window.chMsg[i]->isChecked())
            digits += QChar(u'0' + i);
    }
    return digits;
}

inline QRect Twips(int left, int top, int width, int height)
{
    return TwipsToRect(left, top, width, height, 96, 96);
}
