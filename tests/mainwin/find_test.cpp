// Edit > Find in the main window: what the Find dialog finds in a real log file and lists on the
// log tab, what it refuses, its keyboard, and the earlier calls of the caller on the slip.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "data/frmfind.h"
#include "data/jet/datacontrol.h"
#include "data/logsearch.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "toolstest.h"
#include "windowuser.h"

namespace {

// Drives Edit > Find through a real main window over a log file in a temporary directory. The
// fixture points the shared settings at that file and shows the window; most tests then write five
// calls with makeLog, search by Ctrl+F and read back the listed rows, the slip and the message
// boxes asked. What is to happen in the dialog has to be registered with WhenShown before the key
// is pressed, and the results are read once the press returns. The recorded boxes pile up, so
// tests that search repeatedly clear them in between.
const QString Gap = QStringLiteral("     ");
const QString NothingFound = QStringLiteral("No logged message matches the search.");

// Caller and company are read as UTF-8 because they carry accents and letters outside Latin-1; the
// other fields are plain ASCII. The recipient is the same on each slip, so no search can tell the
// slips apart by it.
LogSlip Slip(const char *date, const char *time, const char *caller, const char *company, const char *phone, const char *note)
{
    LogSlip slip;
    slip.date = QLatin1String(date);
    slip.time = QLatin1String(time);
    slip.to = QStringLiteral("Pat Quinn");
    slip.caller = QString::fromUtf8(caller);
    slip.company = QString::fromUtf8(company);
    slip.phone = QLatin1String(phone);
    slip.note = QLatin1String(note);
    return slip;
}

// What the boxes of the dialog are given.
struct Typed {
    // A box that a case does not name stays empty, so {.phone = ...} searches by the phone alone.
    QString caller{}, company{}, phone{}, note{}, from{}, to{};
};

class Find : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("msglog.mdb"));
        // The path is set before the window is made, so the window loads with this log. The file
        // itself does not exist until makeLog creates it, which the test without a log relies on.
        Settings::shared().SetMessageLog(path);
        Settings::shared().SetMessageLogEnabled(true);
        window = ShownWindow();
    }
    void TearDown() override
    {
        // The window goes before the log is closed, and both go before the temporary directory is
        // removed with the file in it.
        window.reset();
        CloseLogDatabase();
    }

    // Five calls, made the way a copy without the index writes the log.
    void makeLog()
    {
        ASSERT_TRUE(CreateLogDatabase(path));
        QString errorText;
        // The dates ascend, so a list with the newest first shows these slips in reverse. The
        // first and last are the same caller with the same digits, 5550104242, punctuated
        // differently; the second shares only the start 555010. The fourth has neither phone nor
        // note.
        for (const LogSlip &slip : {
                 Slip("1/10/26", "9:00 AM", "José García", "Müller GmbH", "(555) 010-4242", "Wants the invoice for March"),
                 Slip("2/14/26", "10:30 AM", "JOSE PEREZ", "Acme Tool Supply", "555.010.9999", "Call back about the delivery"),
                 Slip("3/20/26", "2:15 PM", "Karen O'Brien", "Smith & Lee", "+44 20 7946 0018", "Lives near the station"),
                 Slip("3/22/26", "4:00 PM", "\U0002000B\U0002000C Tan", "Tan & Co", "", ""),
                 Slip("3/25/26", "11:00 AM", "José García", "Müller GmbH", "555 010 4242", "Called again"),
             })
            LogMessage(slip, errorText);
        // Closed again, so that permissions a test sets afterwards meet no connection left over
        // from this writing.
        CloseLogDatabase();
    }

    // All six boxes are set, the empty ones too, so nothing the dialog might already hold can join
    // the search.
    static void fill(frmFind *form, const Typed &typed)
    {
        form->txtCaller->setText(typed.caller);
        form->txtCompany->setText(typed.company);
        form->txtPhone->setText(typed.phone);
        form->txtNote->setText(typed.note);
        form->txtFrom->setText(typed.from);
        form->txtTo->setText(typed.to);
    }

    // Edit > Find by its key, the boxes filled and Find clicked.
    void find(const Typed &typed)
    {
        // Capturing typed by reference holds because the dialog has come and gone by the time
        // pressFind returns.
        WhenShown<frmFind>([&typed](frmFind *form) {
            fill(form, typed);
            QTest::mouseClick(form->cmdFind, Qt::LeftButton);
        });
        pressFind();
    }

    // Ctrl+F in the window, which has the keyboard again after the dialog before.
    void pressFind()
    {
        // Shortcuts reach only the active window, so without this the key press would open
        // nothing.
        ASSERT_TRUE(Activate(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    }

    // The callers of the rows the log tab lists.
    QStringList listedCallers() const
    {
        QStringList callers;
        // The model hands out its rows in batches, so rowCount() covers the whole log only after
        // the last batch has been fetched.
        while (window->dataLog->canFetchMore({}))
            window->dataLog->fetchMore({});
        // A row is one line of text with its fields parted by five spaces, and the caller is the
        // third field. A row with fewer fields gives an empty string, which then shows up in the
        // comparison.
        for (int row = 0; row < window->dataLog->rowCount(); ++row)
            callers << window->dataLog->data(window->dataLog->index(row)).toString().split(Gap).value(2);
        return callers;
    }

    void clickRow(int row)
    {
        QListView *list = window->dblstMessages;
        // An empty rectangle means the list has not laid out the row, and a click at its centre
        // would hit nothing. The rectangle is in viewport coordinates, so the click goes to the
        // viewport and not to the list.
        const QRect rect = list->visualRect(window->dataLog->index(row));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QTemporaryDir dir;
    QString path;
    ScriptedBoxesScope scope;
    std::unique_ptr<frmMain> window;
};

// The cases run in order on one log and one window, so a search that damaged the log would show in
// the cases after it, the last of which looks for a record that must still be there.
TEST_F(Find, FindsByEachBoxAndNoInputChangesWhatTheSearchDoes)
{
    makeLog();
    // The log starts without its index and has one at the end of the test, with no step here that
    // adds it explicitly: searching a writable log is enough.
    ASSERT_FALSE(HasLogSearchIndex(path));
    const QString garcia = QStringLiteral("José García");
    const QString perez = QStringLiteral("JOSE PEREZ");
    const QString karen = QStringLiteral("Karen O'Brien");
    struct Case {
        const char *what;
        Typed typed;
        QStringList callers;   // newest first
    };
    // Every typed word has to be found. "(555) 010" is reduced to 555010, which is part of three
    // of the numbers. The range 2/1/26 to 3/20/26 takes in the call of 2:15 PM on its last day but
    // not the one of 3/22. Read as an operator, OR would list García and Karen; as a word it is in
    // no caller, so nothing is found. In the same way "note:station" asks for the word note as
    // well, which no note has.
    const Case cases[] = {
        {"a name without its accents, in any case", {.caller = QStringLiteral("jose")}, {garcia, perez, garcia}},
        {"accents typed where the log has none", {.caller = QStringLiteral("Pérez")}, {perez}},
        {"the beginnings of words in capitals", {.company = QStringLiteral("ACME too")}, {perez}},
        {"a letter without its umlaut", {.company = QStringLiteral("muller")}, {garcia, garcia}},
        {"a spelling for the umlaut is another word", {.company = QStringLiteral("mueller")}, {}},
        {"a number typed with other punctuation", {.phone = QStringLiteral("555-010-4242")}, {garcia, garcia}},
        {"a part of the numbers' digits", {.phone = QStringLiteral("(555) 010")}, {garcia, perez, garcia}},
        {"the last digits", {.phone = QStringLiteral("0018")}, {karen}},
        {"a word of the note by its beginning", {.note = QStringLiteral("deliv")}, {perez}},
        {"two words of the note in any order", {.note = QStringLiteral("march invoice")}, {garcia}},
        {"a range of whole days", {.from = QStringLiteral("2/1/26"), .to = QStringLiteral("3/20/26")}, {karen, perez}},
        {"a range open at its start, with a name", {.caller = QStringLiteral("jose"), .to = QStringLiteral("1/31/26")}, {garcia}},
        {"letters beyond the first 65,536", {.caller = QString::fromUtf8("\U0002000B\U0002000C")},
         {QString::fromUtf8("\U0002000B\U0002000C Tan")}},
        {"an apostrophe parts words as the log's", {.caller = QStringLiteral("o'brien")}, {karen}},
        {"nothing found", {.caller = QStringLiteral("Nobody")}, {}},
        // Nothing typed is an operator of the index's queries or a part of the SQL.
        {"an unbalanced quote", {.caller = QStringLiteral("\"José")}, {garcia, perez, garcia}},
        {"OR is a word", {.caller = QStringLiteral("García OR Karen")}, {}},
        {"AND between quotes is a word", {.caller = QStringLiteral("\" AND \"")}, {}},
        {"NEAR is a word", {.note = QStringLiteral("NEAR(wants march)")}, {}},
        {"a column filter is a word", {.note = QStringLiteral("note:station")}, {}},
        {"a caret and a star", {.note = QStringLiteral("^inv*")}, {garcia}},
        {"NUL parts words", {.note = QStringLiteral("invoice") + QChar(0) + QStringLiteral("march")}, {garcia}},
        {"SQL in a box", {.caller = QStringLiteral("'); DROP TABLE Messages; --")}, {}},
        {"the log is still whole", {.note = QStringLiteral("station")}, {karen}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scope.boxes().asked.clear();
        find(c.typed);
        // The log tab comes forward even when nothing is found, and its list is then empty.
        EXPECT_EQ(window->SelectedTabKey(), TabKey::MessageLog);
        EXPECT_EQ(listedCallers(), c.callers);
        // An empty result is told in exactly one box, and a result with rows must ask nothing.
        const std::vector<AskedBox> told = c.callers.isEmpty()
            ? std::vector<AskedBox>{{NothingFound, MsgBoxStyle::OkOnly | MsgBoxStyle::Information, QStringLiteral("Find")}}
            : std::vector<AskedBox>{};
        EXPECT_EQ(scope.boxes().asked, told);
    }
    EXPECT_TRUE(HasLogSearchIndex(path));
}

TEST_F(Find, AResultOpensOnTheSlipAsTheLogTabShowsIt)
{
    makeLog();
    find({.note = QStringLiteral("delivery")});
    // The one row has to be there before it is clicked, or the slip checks below would fail for
    // the wrong reason.
    ASSERT_EQ(listedCallers(), QStringList{QStringLiteral("JOSE PEREZ")});
    clickRow(0);
    // The numbers are those of the slip's boxes: 1 is the date, 4 the caller, 5 the company and 7
    // the note.
    EXPECT_EQ(window->SlipText(1), QStringLiteral("2/14/26"));
    EXPECT_EQ(window->SlipText(4), QStringLiteral("JOSE PEREZ"));
    EXPECT_EQ(window->SlipText(5), QStringLiteral("Acme Tool Supply"));
    EXPECT_EQ(window->SlipText(7), QStringLiteral("Call back about the delivery"));
    // Leaving the tab and coming back shows the whole log again.
    ClickTab(*window, 0);
    ClickTab(*window, 2);
    // All five calls are back, not just the one that was found.
    EXPECT_EQ(listedCallers().size(), 5);
}

TEST_F(Find, ASearchThatCannotRunIsToldAndTheDialogStays)
{
    makeLog();
    struct Case {
        const char *what;
        Typed typed;
        QString told;
    };
    const QString nothing = QStringLiteral("Type a caller, a company, a phone number, words of the note or a date to find.");
    // Punctuation alone leaves no word to search for, so it gets the same answer as empty boxes.
    // "1-2" holds two digits, one short of the three needed. In the last case each date is valid
    // and only their order is refused.
    const Case cases[] = {
        {"nothing typed", {}, nothing},
        {"only punctuation", {.caller = QStringLiteral("\"*\""), .note = QStringLiteral(" - ")}, nothing},
        {"too few digits", {.phone = QStringLiteral("1-2")}, QStringLiteral("Type at least 3 digits of the phone number.")},
        {"no date", {.from = QStringLiteral("31/31/96")}, QStringLiteral("31/31/96 is not a date.")},
        {"a range the wrong way round", {.from = QStringLiteral("3/1/26"), .to = QStringLiteral("2/1/26")},
         QStringLiteral("The first date of the range comes after its last date.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scope.boxes().asked.clear();
        bool stayed = false;
        WhenShown<frmFind>([&](frmFind *form) {
            fill(form, c.typed);
            QTest::mouseClick(form->cmdFind, Qt::LeftButton);
            // This is read after the message box has been answered: the dialog must still be open
            // with the typed caller in place, so the user can correct the entry.
            stayed = form->isVisible() && form->txtCaller->text() == c.typed.caller;
            // The refused search leaves the dialog open, so it has to be closed here for the key
            // press in pressFind to return.
            form->reject();
        });
        pressFind();
        EXPECT_TRUE(stayed);
        // A refusal carries the exclamation icon, whereas a search that ran and found nothing
        // carries the information icon.
        EXPECT_EQ(scope.boxes().asked,
                  (std::vector<AskedBox>{{c.told, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, QStringLiteral("Find")}}));
        // A refused search does not switch tabs.
        EXPECT_EQ(window->SelectedTabKey(), TabKey::Pending);
    }
}

TEST_F(Find, WithNoLogThereIsNothingToSearch)
{
    // No log was made and no handler is registered: the answer comes as a message box in place of
    // the dialog.
    pressFind();
    EXPECT_EQ(scope.boxes().asked,
              (std::vector<AskedBox>{{QStringLiteral("There is no message log to search yet."),
                                      MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, QStringLiteral("Find")}}));
    // Asking to search must not create the log file as a side effect.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Find, ALogThatMayNotBeWrittenIsSearchedOnceItHasItsIndex)
{
    makeLog();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    {
        // The hold lasts to the end of this block, so it is released before the file is made
        // writable again further down.
        PermissionsHold hold;
        ASSERT_TRUE(hold.active());
        // A dialog shown would be closed; the wait for one ends with the press.
        auto waiting = std::make_shared<bool>(true);
        bool shown = false;
        // The handler may outlive this block, so it shares ownership of the flag and returns once
        // the flag is false. Only while the flag is true does it touch shown, which is a local
        // variable held by reference.
        WhenShown<frmFind>([waiting, &shown](frmFind *form) {
            if (!*waiting)
                return;
            shown = true;
            form->reject();
        });
        pressFind();
        *waiting = false;
        EXPECT_FALSE(shown);
        ASSERT_EQ(scope.boxes().asked.size(), 1u);
        // Only the heading and the blank line after it are compared; the detail that follows is
        // left open.
        EXPECT_TRUE(scope.boxes().asked[0].text.startsWith(QStringLiteral("The Message Log Cannot Be Searched.\r\n\r\n")))
            << scope.boxes().asked[0].text.toStdString();
        EXPECT_FALSE(HasLogSearchIndex(path));
        // The slip of a logged record says nothing of earlier calls then, and asks nothing.
        scope.boxes().asked.clear();
        ClickTab(*window, 2);
        // Row 0 is the call of 3/25/26, whose caller also rang on 1/10/26. With a usable index the
        // slip would offer that earlier call, so the hidden button shows that the lookup was given
        // up quietly.
        clickRow(0);
        EXPECT_EQ(window->SlipText(4), QStringLiteral("José García"));
        EXPECT_FALSE(window->cmdHistory->isVisible());
        EXPECT_TRUE(scope.boxes().asked.empty());
        ClickTab(*window, 0);
    }
    // Given its index by a copy that may write it, it is searched read-only.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Adding the index writes to the file, so it has to happen between the two changes of
    // permission.
    AddLogSearchIndex(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    PermissionsHold hold;
    scope.boxes().asked.clear();
    find({.caller = QStringLiteral("karen")});
    EXPECT_EQ(listedCallers(), QStringList{QStringLiteral("Karen O'Brien")});
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Find, TheDialogWorksFromTheKeyboardAndNamesItsBoxes)
{
    makeLog();
    QStringList names;
    QStringList order;
    WhenShown<frmFind>([&](frmFind *form) {
        ASSERT_TRUE(Activate(form));
        for (QLineEdit *box : {form->txtCaller, form->txtCompany, form->txtPhone, form->txtNote, form->txtFrom, form->txtTo})
            names << box->accessibleName();
        // Tab walks the boxes in the order they read; Alt and a label's letter reaches its box.
        for (int i = 0; i < 6; ++i) {
            // The name is noted before Tab is pressed, so the first entry is the box that has the
            // focus when the dialog opens. After six presses the focus has moved past the last
            // box, and Alt+N has to bring it back to the note.
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("station"));
        // Return in a text box has to start the search as a click on Find does. The word "station"
        // is in Karen O'Brien's note alone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    pressFind();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Caller"), QStringLiteral("Company"), QStringLiteral("Phone"),
                                  QStringLiteral("Note"), QStringLiteral("From date"), QStringLiteral("To date")}));
    EXPECT_EQ(order, (QStringList{QStringLiteral("txtCaller"), QStringLiteral("txtCompany"), QStringLiteral("txtPhone"),
                                  QStringLiteral("txtNote"), QStringLiteral("txtFrom"), QStringLiteral("txtTo")}));
    EXPECT_EQ(listedCallers(), QStringList{QStringLiteral("Karen O'Brien")});

    // Escape leaves the log tab as it was.
    WhenShown<frmFind>([](frmFind *form) {
        ASSERT_TRUE(Activate(form));
        // The key goes to the focused box, which has to let it through for the dialog to close.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    pressFind();
    EXPECT_EQ(listedCallers(), QStringList{QStringLiteral("Karen O'Brien")});
}

// The newest call is opened first because it has exactly one predecessor: the call of 1/10/26 has
// the same name and the same digits. JOSE PEREZ shares only the first name and must not be
// counted.
TEST_F(Find, ALoggedSlipTellsItsCallersEarlierCallsAndListsThem)
{
    makeLog();
    ClickTab(*window, 2);
    ASSERT_EQ(listedCallers().value(0), QStringLiteral("José García"));
    clickRow(0);
    EXPECT_TRUE(window->cmdHistory->isVisible());
    EXPECT_EQ(window->cmdHistory->text(), QStringLiteral("1 earlier call"));
    // The accessible name says whose calls are counted, which the short caption leaves out.
    EXPECT_EQ(window->cmdHistory->accessibleName(), QStringLiteral("1 earlier call from this caller or number"));
    QTest::mouseClick(window->cmdHistory, Qt::LeftButton);
    // The list holds only the earlier call, without the one whose slip was open.
    EXPECT_EQ(listedCallers(), QStringList{QStringLiteral("José García")});
    clickRow(0);
    EXPECT_EQ(window->SlipText(1), QStringLiteral("1/10/26"));
    // The first call from them has none before it.
    EXPECT_FALSE(window->cmdHistory->isVisible());
}

} // namespace
