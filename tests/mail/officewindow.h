#pragma once

#include <QTest>

#include <memory>
#include <utility>

#include "mainwin/frmmain.h"
#include "officefixture.h"
#include "scriptedmessagebox.h"

// Bob's program on the post office he shares with Ann: signed on, its main window shown and
// active, and the message boxes scripted.
class OfficeWindowFixture : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        OfficeFixture::TearDown();
    }

    // The messages of that class in Ann's inbox: subject and note text of each.
    QList<std::pair<QString, QString>> annsInbox(const QString &messageClass = QString::fromUtf16(PhoneMessageClass))
    {
        ann->messages.SetFetchMsgType(messageClass);
        ann->messages.Fetch();
        QList<std::pair<QString, QString>> found;
        for (int i = 0; i < ann->messages.MsgCount(); ++i) {
            ann->messages.SetMsgIndex(i);
            found.append({ann->messages.MsgSubject(), ann->messages.MsgNoteText()});
        }
        return found;
    }

    ScriptedBoxesScope scope;
    std::unique_ptr<frmMain> window;
};
