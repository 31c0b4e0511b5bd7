// Caller search through the real main window on a real post office: keys typed into the caller
// box of a new slip, the company and phone it fills, a sent caller found again, and switching
// caller search from the Tools menu and the status bar.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "callerfixture.h"
#include "data/frmdataoptions.h"
#include "mainwin/frmmain.h"
#include "mainwin/statuspanels.h"
#include "officefixture.h"
#include "scriptedmessagebox.h"
#include "toolstest.h"

namespace {

// The callers of the office, and Dana Ruiz.
std::vector<StoredCaller> Callers()
{
    std::vector<StoredCaller> callers = Office();
    callers.push_back({QStringLiteral("Dana Ruiz"), QStringLiteral("Ruiz Ltd"), QStringLiteral("555-0142")});
    return callers;
}

QAction *MenuItem(frmMain &window, const QString &menu, const QString &caption)
{
    for (QAction *top : window.menuBar()->actions()) {
        for (QAction *item : top->menu()->actions()) {
            if (top->text() == menu && item->text() == caption)
                return item;
        }
    }
    return nullptr;
}

// Bob's program with caller search on, over a caller file of the office's callers.
class TypeAhead : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        callerPath = folder.file(QStringLiteral("rgwell.mdb"));
        ASSERT_TRUE(MakeCallerFile(callerPath, Callers()));
        Settings::shared().SetCallerEnabled(true);
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(Activate(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        CloseCallerDatabase();
        OfficeFixture::TearDown();
    }

    QLineEdit *box(int index) const { return static_cast<QLineEdit *>(window->tbMsg[index]); }

    // A new slip, with the keyboard in the caller box.
    QLineEdit *composeToCaller()
    {
        window->ComposeMessage();
        QLineEdit *caller = box(4);
        caller->setFocus();
        return caller;
    }

    // What the caller box shows: its text with the selected part in brackets.
    QString shown() const
    {
        const QLineEdit *caller = box(4);
        if (!caller->hasSelectedText())
            return caller->text();
        const int from = caller->selectionStart();
        return caller->text().left(from) + QLatin1Char('[') + caller->selectedText() + QLatin1Char(']');
    }

    DataFolder folder;
    QString callerPath;
    ScriptedBoxesScope boxes;
    std::unique_ptr<frmMain> window;
};

struct KeyRow {
    const char *shows;
    int key;          // a Qt key code, or 0 for the letter
    char letter;
    const char *caller;   // the selected part in brackets
    const char *company, *phone;
};

TEST_F(TypeAhead, CompletesWhileTheUserTypes)
{
    const KeyRow rows[] = {
        {"one letter searches nothing", 0, 'j', "j", "", ""},
        {"nor do two", 0, 'o', "jo", "", ""},
        {"the third completes the first name at or after jon", 0, 'n', "Jon[es]", "Jones & Co", "555-9876"},
        {"typing over the completion keeps completing", 0, 'e', "Jone[s]", "Jones & Co", "555-9876"},
        {"the whole name leaves nothing selected", 0, 's', "Jones", "Jones & Co", "555-9876"},
        {"typing on past the name keeps what is typed and empties the fill", 0, 'y', "Jonesy", "", ""},
        {"Backspace with nothing selected acts as usual, and the name completes again", Qt::Key_Backspace, 0, "Jones",
         "Jones & Co", "555-9876"},
    };
    QLineEdit *caller = composeToCaller();
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(row.shows);
        if (row.key)
            Press(row.key);
        else
            QTest::keyClick(caller, row.letter);
        EXPECT_EQ(shown(), QString::fromUtf8(row.caller));
        EXPECT_EQ(box(5)->text(), QString::fromUtf8(row.company));
        EXPECT_EQ(box(6)->text(), QString::fromUtf8(row.phone));
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(TypeAhead, BackspaceDropsTheCompletionAsTheComposerSays)
{
    const KeyRow afterThree[] = {
        {"three letters complete", 0, 0, "Dan[a Ruiz]", "Ruiz Ltd", "555-0142"},
        {"Backspace leaves two, the caret at the end, and empties the fill", Qt::Key_Backspace, 0, "Da", "", ""},
        {"the next letter completes anew", 0, 'n', "Dan[a Ruiz]", "Ruiz Ltd", "555-0142"},
    };
    QTest::keyClicks(composeToCaller(), QStringLiteral("dan"));
    for (const KeyRow &row : afterThree) {
        SCOPED_TRACE(row.shows);
        if (row.key)
            Press(row.key);
        else if (row.letter)
            QTest::keyClick(box(4), row.letter);
        EXPECT_EQ(shown(), QLatin1String(row.caller));
        EXPECT_EQ(box(5)->text(), QLatin1String(row.company));
        EXPECT_EQ(box(6)->text(), QLatin1String(row.phone));
        if (!box(4)->hasSelectedText()) {
            EXPECT_EQ(box(4)->cursorPosition(), box(4)->text().size());
        }
    }

    // With four letters typed, Backspace leaves three, which complete again.
    QTest::keyClicks(composeToCaller(), QStringLiteral("dana"));
    ASSERT_EQ(shown(), "Dana[ Ruiz]");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(shown(), "Dan[a Ruiz]");
    EXPECT_EQ(box(5)->text(), "Ruiz Ltd");
    EXPECT_EQ(box(6)->text(), "555-0142");
}

TEST_F(TypeAhead, NamesBeyondAsciiCompleteWhateverTheirCase)
{
    const struct {
        const char *typed;
        const char *caller;   // the stored capitalization replaces the typed one
        const char *selected;
        const char *company;
    } rows[] = {
        {"åsa", "Åsa Berg", " Berg", "Fjällvägen AB"},
        {"ÅSA B", "Åsa Berg", "erg", "Fjällvägen AB"},
        {"øys", "Øystein", "tein", "Nord"},
        {"ØYST", "Øystein", "ein", "Nord"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        QLineEdit *caller = composeToCaller();
        QTest::keyClicks(caller, QString::fromUtf8(row.typed));
        EXPECT_EQ(caller->text(), QString::fromUtf8(row.caller));
        EXPECT_EQ(caller->selectedText(), QString::fromUtf8(row.selected));
        EXPECT_EQ(box(5)->text(), QString::fromUtf8(row.company));
    }
}

TEST_F(TypeAhead, ACallerSentOnASlipIsFoundOnTheNext)
{
    QLineEdit *caller = composeToCaller();
    box(3)->setText(QStringLiteral("Ann Lee"));
    QTest::keyClicks(caller, QStringLiteral("Nina Park"));
    EXPECT_EQ(caller->text(), "Nina Park") << "no caller is completed";
    QTest::keyClicks(box(5), QStringLiteral("Park & Sons"));
    QTest::keyClicks(box(6), QStringLiteral("555-7777"));
    window->SendSlip();
    ASSERT_TRUE(boxes.boxes().asked.empty());
    ASSERT_EQ(caller->text(), QString()) << "sent";

    caller = composeToCaller();
    QTest::keyClicks(caller, QStringLiteral("nin"));
    EXPECT_EQ(shown(), "Nin[a Park]");
    EXPECT_EQ(box(5)->text(), "Park & Sons");
    EXPECT_EQ(box(6)->text(), "555-7777");

    // A completed caller whose phone the user changes is updated by the send; one whose boxes
    // are left as filled is not written.
    box(3)->setText(QStringLiteral("Ann Lee"));
    box(6)->selectAll();
    QTest::keyClicks(box(6), QStringLiteral("555-8888"));
    window->SendSlip();
    caller = composeToCaller();
    QTest::keyClicks(caller, QStringLiteral("NINA"));
    EXPECT_EQ(box(6)->text(), "555-8888");
    box(3)->setText(QStringLiteral("Ann Lee"));
    window->SendSlip();

    CloseCallerDatabase();
    std::vector<StoredCaller> expected = Callers();
    expected.push_back({QStringLiteral("Nina Park"), QStringLiteral("Park & Sons"), QStringLiteral("555-8888")});
    EXPECT_EQ(CallersIn(callerPath), expected);
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(TypeAhead, OnlyANewSlipWithCallerSearchOnCompletes)
{
    // Caller search off: nothing is opened or completed.
    Settings::shared().SetCallerEnabled(false);
    QLineEdit *caller = composeToCaller();
    QTest::keyClicks(caller, QStringLiteral("jon"));
    EXPECT_EQ(shown(), "jon");
    EXPECT_FALSE(CallerDbOpen());

    // A slip that was not started as a new one: the type-ahead is not armed.
    Settings::shared().SetCallerEnabled(true);
    window->ClearMessage();
    box(4)->setFocus();
    QTest::keyClicks(box(4), QStringLiteral("jon"));
    EXPECT_EQ(shown(), "jon");
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(TypeAhead, TheToolsMenuAndTheStatusBarSwitchCallerSearch)
{
    composeToCaller();
    ASSERT_TRUE(CallerDbOpen());
    window->UpdateStatusBar();
    const QString panel = QStringLiteral("Caller");
    EXPECT_EQ(window->StatusBar1->PanelText(panel), "Caller Search - ON");

    // The dialog switches it off; the file it leaves open.
    WhenShown<frmDataOptions>([](frmDataOptions *dialog) {
        dialog->chDataEnabled->setChecked(false);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Data Options..."))->trigger();
    EXPECT_EQ(window->StatusBar1->PanelText(panel), "Caller Search - OFF");
    EXPECT_FALSE(Settings::shared().CallerEnabled());
    EXPECT_TRUE(CallerDbOpen());

    // The status bar switches it on again over the file the program still holds.
    QTest::mouseClick(window->StatusBar1, Qt::LeftButton, {}, window->StatusBar1->PanelRect(panel).center());
    EXPECT_TRUE(boxes.boxes().asked.empty());
    EXPECT_TRUE(Settings::shared().CallerEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(panel), "Caller Search - ON");
    QLineEdit *caller = composeToCaller();
    QTest::keyClicks(caller, QStringLiteral("joh"));
    EXPECT_EQ(shown(), "Joh[n Smith]");

    // Off from the status bar closes the file, so that another program may have it.
    QTest::mouseClick(window->StatusBar1, Qt::LeftButton, {}, window->StatusBar1->PanelRect(panel).center());
    EXPECT_FALSE(CallerDbOpen());
    EXPECT_EQ(CallersIn(callerPath).size(), Callers().size());
}

TEST_F(TypeAhead, ACallerLongerThanTheFileHoldsIsSavedCutAndTheSlipGoesOutWhole)
{
    const QString name = QStringLiteral("Maximiliana Theodora Wolkenstein-Rodenegg of Upper Hohenzollern");
    const QString company = QStringLiteral("Wolkenstein, Rodenegg, Hohenzollern and Associates International Trading GmbH");
    const QString phone = QStringLiteral("+49 (0)89 1234 5678 ext. 901 or 902");
    ASSERT_GT(name.size(), 50);
    ASSERT_GT(company.size(), 75);
    ASSERT_GT(phone.size(), 30);
    QLineEdit *caller = composeToCaller();
    box(3)->setText(QStringLiteral("Ann Lee"));
    QTest::keyClicks(caller, name);
    QTest::keyClicks(box(5), company);
    QTest::keyClicks(box(6), phone);
    window->SendSlip();
    EXPECT_TRUE(boxes.boxes().asked.empty());
    EXPECT_EQ(caller->text(), QString()) << "sent";

    // Ann has the slip as it was typed; the caller file has what its fields hold.
    ann->messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
    ann->messages.Fetch();
    ASSERT_EQ(ann->messages.MsgCount(), 1);
    const QString note = ann->messages.MsgNoteText();
    for (const QString &whole : {name, company, phone})
        EXPECT_TRUE(note.contains(whole)) << whole.toStdString();
    CloseCallerDatabase();
    std::vector<StoredCaller> expected = Callers();
    expected.push_back({name.left(50), company.left(75), phone.left(30)});
    EXPECT_EQ(CallersIn(callerPath), expected);

    // The next slip completes the stored name, and the same long name sent with another
    // company changes that caller.
    caller = composeToCaller();
    QTest::keyClicks(caller, QStringLiteral("max"));
    EXPECT_EQ(shown(), QStringLiteral("Max[") + name.left(50).mid(3) + QLatin1Char(']'));
    EXPECT_EQ(box(5)->text(), company.left(75));
    caller->setText(name);
    box(5)->setText(QStringLiteral("Rodenegg AG"));
    box(6)->setText(phone);
    box(3)->setText(QStringLiteral("Ann Lee"));
    window->SendSlip();
    EXPECT_TRUE(boxes.boxes().asked.empty());
    CloseCallerDatabase();
    expected.back().company = QStringLiteral("Rodenegg AG");
    EXPECT_EQ(CallersIn(callerPath), expected);
}

} // namespace
