#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <QToolBar>

#include <optional>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "scriptedmessagebox.h"

// The real main window, with the procedures of the parts not built yet (the message log, the
// caller database, return receipts, the alerts) recorded and answered by the test.
class SlipWindow : public frmMain
{
public:
    QStringList seams;
    qint64 logId = 0;
    bool callerDbOpen = false;
    bool callerFilled = false;
    bool receiptSent = false;
    std::optional<Qt::CursorShape> cursorAtCallerOpen;

    void OpenCallerDatabase() override
    {
        seams << QStringLiteral("OpenCallerDatabase");
        const QCursor *cursor = QApplication::overrideCursor();
        cursorAtCallerOpen = cursor ? std::optional(cursor->shape()) : std::nullopt;
    }
    bool CallerDbOpen() override { return callerDbOpen; }
    void SearchCaller() override { seams << QStringLiteral("SearchCaller(%1)").arg(SlipText(4)); }
    void SaveCaller() override { seams << QStringLiteral("SaveCaller"); }
    bool CallerFilled() override { return callerFilled; }
    qint64 LogMessage() override
    {
        seams << QStringLiteral("LogMessage");
        return logId;
    }
    bool SendReturnReceipt(const QString &log, const QString &sender) override
    {
        seams << QStringLiteral("SendReturnReceipt(%1,%2)").arg(log, sender);
        return receiptSent;
    }
    void NotifyNewMessages() override {}

    QLineEdit *box(int index) const { return static_cast<QLineEdit *>(tbMsg[index]); }
    // The indices of the ticked boxes, as the note text writes them.
    QString ticked() const
    {
        QString digits;
        for (int i = 0; i < 10; ++i) {
            if (chMsg[i]->isChecked())
                digits += QChar(u'0' + i);
        }
        return digits;
    }
    void clickButton(const QString &key)
    {
        QTest::mouseClick(toolbarMain->widgetForAction(ToolbarButton(key)), Qt::LeftButton);
    }
    void clickItem(QTreeWidgetItem *item)
    {
        QTest::mouseClick(lvMsgs->viewport(), Qt::LeftButton, {}, lvMsgs->visualItemRect(item).center());
    }
    void clickBox(int index)
    {
        QCheckBox *check = chMsg[index];
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    }
};

// A post office whose user Bob runs the program with the real main window, signed on.
class SlipFixture : public OfficeWindowFixture<SlipWindow>
{
protected:
    // The note text of the only phone message in Bob's mail store.
    QString stored()
    {
        MapiMessages &set = bobElsewhere().messages;
        if (set.MsgCount() != 1) {
            ADD_FAILURE() << set.MsgCount() << " phone messages in the store";
            return {};
        }
        set.SetMsgIndex(0);
        return set.MsgNoteText();
    }
};
