#pragma once

#include <QTest>

#include <memory>
#include <utility>

#include "officefixture.h"
#include "scriptedmessagebox.h"

// Bob's program on the post office he shares with Ann: signed on, its main window (the real
// one, or a test's kind of it) shown and active, and the message boxes scripted.
template <typename Window>
class OfficeWindowFixture : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<Window>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        OfficeFixture::TearDown();
    }

    // The phone messages in Ann's inbox: subject and note text of each.
    QList<std::pair<QString, QString>> annsInbox()
    {
        ann->messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        ann->messages.Fetch();
        QList<std::pair<QString, QString>> found;
        for (int i = 0; i < ann->messages.MsgCount(); ++i) {
            ann->messages.SetMsgIndex(i);
            found.append({ann->messages.MsgSubject(), ann->messages.MsgNoteText()});
        }
        return found;
    }

    ScriptedBoxesScope scope;
    std::unique_ptr<Window> window;
};
