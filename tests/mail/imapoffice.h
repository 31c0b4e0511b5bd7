#pragma once

#include <QTest>

#include <memory>

#include "mail/mapi/mailprompts.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mailusercopy.h"
#include "mailworld.h"
#include "mainwin/frmmain.h"
#include "scriptedmessagebox.h"

// Ann and Bob with accounts on the test mail servers, Bob's profile the default: Bob's program
// starts with its main window, and Ann's copy, a process of its own, sends him phone messages.
class ImapOffice : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        ASSERT_FALSE(HasFailure()) << "the test needs the test mail servers";
        ann = world.account(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        bob = world.account(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), bob.first));
    }
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        PostOfficeFixture::TearDown();
    }

    // Bob's program signs on at its start, the logon dialog answered with his password, and
    // shows its main window.
    void startBobsProgram()
    {
        prompts->logonAnswer = LogonChoice{bob.first, bob.second, QStringLiteral("Bob Roe"), false};
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Ann's copy sends Bob a phone message and ends.
    void annSends(const QString &subject, const QString &note)
    {
        int exitCode = 0;
        const QByteArray sent = RunCopy(
            ann.second, {ann.first, QStringLiteral("send"), world.addressOf(QStringLiteral("bob")), subject, note}, &exitCode);
        ASSERT_EQ(exitCode, 0) << sent.constData();
    }

    ImapWorld world;
    std::pair<QString, QString> ann, bob;   // profile and password
    ScriptedBoxesScope boxes;
    std::unique_ptr<frmMain> window;
};
