// A received message on the slip says how many earlier calls the log holds from its caller, and
// lists them on a click.
#include <QPushButton>

#include "data/jet/datacontrol.h"
#include "phonemsg/notetext.h"
#include "slipfixture.h"

namespace {

const QString Subject = QStringLiteral("PHONE: Dana Ruiz\t555-0142");

PhoneMessage Call(const char *date, const char *caller, const char *phone)
{
    PhoneMessage m;
    m.date = QLatin1String(date);
    m.time = QStringLiteral("2:35 PM");
    m.to = QStringLiteral("Bob Roe");
    m.caller = QLatin1String(caller);
    m.company = QStringLiteral("Acme Tool Supply");
    m.phone = QLatin1String(phone);
    m.note = QStringLiteral("Needs the quote");
    return m;
}

using CallerHistoryOnSlip = SlipFixture;

TEST_F(CallerHistoryOnSlip, AReceivedMessageTellsTheEarlierCallsAndListsThem)
{
    logInto();
    QString errorText;
    // Two earlier calls, by name and by number; one later, and another caller's.
    for (const PhoneMessage &call : {Call("5/1/96", "Dana Ruiz", "555-9999"), Call("5/2/96", "D. Ruiz", "(555) 0142"),
                                     Call("5/20/96", "Dana Ruiz", "555-0142"), Call("5/3/96", "Lee Chan", "555-0199")})
        LogMessage(call, errorText);
    CloseLogDatabase();

    send(Subject, BuildNoteText(Call("5/14/96", "Dana Ruiz", "555-0142")));
    window->FetchPhoneMessages(true, std::nullopt);
    ClickItem(*window, window->lvMsgs->ItemByKey(idOf(Subject)));
    ASSERT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz"));
    // Its own record, written on this first opening, is not an earlier call.
    EXPECT_EQ(logged().size(), 5);
    EXPECT_TRUE(window->cmdHistory->isVisible());
    EXPECT_EQ(window->cmdHistory->text(), QStringLiteral("2 earlier calls"));

    QTest::mouseClick(window->cmdHistory, Qt::LeftButton);
    EXPECT_EQ(window->SelectedTabKey(), TabKey::MessageLog);
    QStringList callers;
    for (int row = 0; row < window->dataLog->rowCount(); ++row)
        callers << window->dataLog->data(window->dataLog->index(row)).toString().section(QStringLiteral("     "), 2, 2);
    EXPECT_EQ(callers, (QStringList{QStringLiteral("D. Ruiz"), QStringLiteral("Dana Ruiz")}));
    EXPECT_TRUE(scope.boxes().asked.empty());

    // A message from a caller the log has never heard from says nothing.
    ClickTab(*window, 0);
    const QString other = QStringLiteral("PHONE: Pat Quinn\t555-3333");
    send(other, BuildNoteText(Call("5/14/96", "Pat Quinn", "555-3333")));
    window->FetchPhoneMessages(true, std::nullopt);
    ClickItem(*window, window->lvMsgs->ItemByKey(idOf(other)));
    ASSERT_EQ(window->SlipText(4), QStringLiteral("Pat Quinn"));
    EXPECT_FALSE(window->cmdHistory->isVisible());
}

} // namespace
