#pragma once

#include <QTest>

#include <memory>

#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "officefixture.h"

// Bob's program as the start-up leaves it on the post office where Ann sends: signed on, with
// the real main window shown.
class OfficeWindow : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        // A window manager on a loaded machine can take seconds to map a window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    }
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    std::unique_ptr<frmMain> window;
};
