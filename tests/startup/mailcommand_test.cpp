// A command carried out in the running copy's main window, whether handed over by a later copy
// or given on the command line.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

// The main window with the procedures of the parts around the command recorded: composing,
// opening the selected message, and a refresh that may bring a message the list lacked.
class CommandWindow : public frmMain
{
public:
    // Kept in the order the procedures ran, so one comparison checks both what ran and in which
    // sequence.
    QStringList calls;
    // Key of the message that a refresh adds to the list; empty, a refresh adds nothing.
    QString arrivesOnRefresh;
    std::function<void()> whileComposing;

    // The hook runs between the two entries, so a command carried out inside composing would leave
    // its own entry between "compose" and "composed".
    void ComposeMessage() override
    {
        calls << QStringLiteral("compose");
        if (whileComposing)
            whileComposing();
        calls << QStringLiteral("composed");
    }
    // The key is read at the moment of the call, so the entry also proves that the right message
    // was selected before the opening.
    void OpenSelectedMessage() override { calls << QStringLiteral("open ") + GetSelectedMsgKey(); }
    void FetchPhoneMessages(bool force, std::optional<bool> quiet) override
    {
        // An unset quiet counts as false: force alone gives "fetch force", quiet alone "fetch
        // quiet".
        calls << QStringLiteral("fetch%1%2").arg(force ? " force" : "", quiet.value_or(false) ? " quiet" : "");
        if (!arrivesOnRefresh.isEmpty())
            lvMsgs->AddItem(arrivesOnRefresh, QStringLiteral("Late Caller"), 1);
    }
    // These record nothing, so a call to one of them does not show in the list of calls.
    void CloseLogView() override {}
    void ShowMessageLog() override {}
    void ShutDown() override {}
};

const AskedBox NotInList{QStringLiteral("Unable to Open Message in Pending Messages List"), MsgBoxStyle::Exclamation,
                         QStringLiteral("DoMailCommand Error")};

} // namespace

TEST(MailCommand, EachDigitDoesItsPartFromThePendingList)
{
    struct Row {
        const char *command;
        QStringList calls;
        bool box;
        const char *what;
    };
    // The list starts with A, and a refresh brings B. "1B" misses at first, fetches and then opens
    // B; "1C" fetches too, but still finds no C and ends in the box.
    const Row rows[] = {
        {"0", {"compose", "composed"}, false, "compose"},
        {"X12", {"compose", "composed"}, false, "a letter counts as 0"},
        {"1A", {"open A"}, false, "open a listed message, without a refresh"},
        {"1B", {"fetch quiet", "open B"}, false, "a message the list lacks: one quiet refresh brings it"},
        {"1C", {"fetch quiet"}, true, "still missing after the refresh"},
        {"1", {"fetch quiet"}, true, "no identifier at all"},
        {"1a", {"fetch quiet"}, true, "identifiers are matched exactly"},
        {"7A", {}, false, "a delivery only brings the pending list forward"},
        {"9A", {}, false, "any other digit too"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedBoxesScope boxes;
        // A new window for each row, or the B fetched in one row would already be listed in the
        // next.
        CommandWindow window;
        window.show();
        window.lvMsgs->AddItem(QStringLiteral("A"), QStringLiteral("Ann Lee"), 1);
        window.arrivesOnRefresh = QStringLiteral("B");
        // Starting on another tab with text on the slip makes the later checks count for each row,
        // even those that record no call.
        window.SelectTab(QStringLiteral("MessageLog"));
        window.SetSlipText(4, QStringLiteral("left on the slip"));

        window.DoMailCommand(QString::fromLatin1(row.command));
        EXPECT_EQ(window.calls, row.calls);
        EXPECT_EQ(window.SelectedTabKey(), QStringLiteral("Pending"));
        EXPECT_TRUE(window.SlipText(4).isEmpty()) << "selecting the pending list clears the slip";
        EXPECT_EQ(boxes.boxes().asked, row.box ? std::vector<AskedBox>{NotInList} : std::vector<AskedBox>{});
    }
}

TEST(MailCommand, OpeningBringsTheWindowForwardInItsNormalState)
{
    ScriptedBoxesScope boxes;
    CommandWindow window;
    window.show();
    window.lvMsgs->AddItem(QStringLiteral("A"), QStringLiteral("Ann Lee"), 1);
    window.lvMsgs->AddItem(QStringLiteral("B"), QStringLiteral("Bob Roe"), 1);
    // Minimizing keeps the maximized flag, so both must be cleared for the window to be back in
    // its normal state.
    window.showMaximized();
    window.showMinimized();
    window.DoMailCommand(QStringLiteral("1B"));
    EXPECT_FALSE(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.GetSelectedMsgKey(), QStringLiteral("B"));
    // With two messages listed, selecting B must not leave A selected beside it.
    EXPECT_EQ(window.lvMsgs->selectedItems().size(), 1);
}

// A command that comes in while another runs (here inside composing; in life inside a message
// box) neither runs inside it nor gets lost.
TEST(MailCommand, ACommandPokedWhileAnotherRunsWaitsItsTurn)
{
    ScriptedBoxesScope boxes;
    CommandWindow window;
    window.lvMsgs->AddItem(QStringLiteral("A"), QStringLiteral("Ann Lee"), 1);
    window.whileComposing = [&] {
        window.txtPoke->setText(QStringLiteral("1A"));
        window.txtPoke->setText(QStringLiteral("7A"));
        window.txtPoke->setText(QStringLiteral("0"));
        // Without this the waiting "0" would compose, poke three more commands and never come to
        // an end.
        window.whileComposing = nullptr;
    };
    window.txtPoke->setText(QStringLiteral("0"));
    // "open A" comes after "composed", so nothing ran inside the first composing. "7A" records no
    // call, and the last pair is the poked "0".
    EXPECT_EQ(window.calls, QStringList({"compose", "composed", "open A", "compose", "composed"}));
    EXPECT_TRUE(window.txtPoke->text().isEmpty());
}
