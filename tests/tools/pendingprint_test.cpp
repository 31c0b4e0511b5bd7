// The printout of the pending messages: the values it takes out of each note text, and its pages.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "officefixture.h"
#include "pdfreader.h"
#include "phonemsg/notetext.h"
#include "printgeometry.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedprinter.h"
#include "tools/printpending.h"

// Stands outside the unnamed namespace so that GoogleTest's templates find it through the type of
// its arguments. A field added to PendingFields has to be added here and in PrintTo, or a
// difference in it goes unnoticed.
bool operator==(const PendingFields &a, const PendingFields &b)
{
    return a.date == b.date && a.to == b.to && a.caller == b.caller && a.company == b.company && a.phone == b.phone
        && a.action == b.action && a.message == b.message;
}

// The quotes around each value make stray blanks and TABs visible in a failure.
void PrintTo(const PendingFields &f, std::ostream *os)
{
    *os << "{date \"" << f.date.toStdString() << "\", to \"" << f.to.toStdString() << "\", caller \""
        << f.caller.toStdString() << "\", company \"" << f.company.toStdString() << "\", phone \""
        << f.phone.toStdString() << "\", action \"" << f.action.toStdString() << "\", message \""
        << f.message.toStdString() << "\"}";
}

namespace {

// A complete note text: labels followed by TABs, lines ended by CR LF, further actions on lines
// that begin with two TABs. The list [025] holds the indexes of the ticked actions, here 0
// Telephoned, 2 Please Call and 5 Urgent. The trailer in double brackets closes the note.
const QString WorkedExample = QStringLiteral(
    "RINGWELL\r\n\r\nTO:\t\tPat Quinn\r\nDATE:\t\t5/14/96\t2:35 PM\r\nNAME:\t\tDana Ruiz\r\nOF:\t\tAcme Tool Supply\r\n"
    "PHONE:\t\t555-0142\r\nACTION:\t\tTelephoned\r\n\t\tPlease Call\r\n\t\tUrgent\r\n\t\t[025]\r\n"
    "MESSAGE:\tNeeds the quote before Friday.\r\n[[57|10]]");

// Fills the one field the member pointer names. The others stay empty, so comparing with the
// result also checks that nothing else was read.
PendingFields Only(QString PendingFields::*field, const char *value)
{
    PendingFields fields;
    fields.*field = QString::fromUtf8(value);
    return fields;
}

TEST(PendingFieldsTest, TheValuesComeOutOfTheNoteTextByThePrintoutsOwnRules)
{
    // The values stand in the order date, to, caller, company, phone, action, message. The index
    // list ends the actions and the trailer ends the note; without the list the action stays
    // empty, whereas a note without a trailer is kept with its line breaks. In the last row the
    // first "[[" belongs to the note, so "see [[1]]" must survive, and labels typed into the name
    // must not be taken for the real ones.
    const struct {
        const char *what;
        QString text;
        PendingFields fields;
    } rows[] = {
        {"the worked example: the date keeps its TAB, the actions stand on one line", WorkedExample,
         {QStringLiteral("5/14/96\t2:35 PM"), QStringLiteral("Pat Quinn"), QStringLiteral("Dana Ruiz"),
          QStringLiteral("Acme Tool Supply"), QStringLiteral("555-0142"),
          QStringLiteral("Telephoned      Please Call      Urgent"), QStringLiteral("Needs the quote before Friday.")}},
        {"no action ticked", QStringLiteral("ACTION:\t\t[]\r\n"), {}},
        {"fewer than two characters before the index list", QStringLiteral("ACTION:\t[]\r\n"), {}},
        {"no index list after the label", QStringLiteral("ACTION:\t\tTelephoned\r\n"), {}},
        {"one action", QStringLiteral("ACTION:\t\tStopped By\r\n\t\t[4]\r\n"), Only(&PendingFields::action, "Stopped By")},
        {"the note's lines are joined by a blank, the break before the trailer goes",
         QStringLiteral("MESSAGE:\tCall me\r\nback today\r\n[[0|00]]"), Only(&PendingFields::message, "Call me back today")},
        {"a note without trailer is taken whole", QStringLiteral("MESSAGE:\tLine one\r\nLine two"),
         Only(&PendingFields::message, "Line one\r\nLine two")},
        {"the note's leading TABs go", QStringLiteral("MESSAGE:\t\t\tHi\r\n[[0|00]]"), Only(&PendingFields::message, "Hi")},
        {"a label without a line end after it", QStringLiteral("TO:\t\tPat Quinn"), {}},
        {"no labels at all", QStringLiteral("RINGWELL\r\n\r\n"), {}},
        {"labels inside fields and [[ inside the note are read as the slip reads them",
         QStringLiteral("NAME:\t\tACTION: MESSAGE: x\r\nACTION:\t\tUrgent\r\n\t\t[5]\r\nMESSAGE:\tsee [[1]]\r\n[[0|00]]"),
         {QString(), QString(), QStringLiteral("ACTION: MESSAGE: x"), QString(), QString(), QStringLiteral("Urgent"),
          QStringLiteral("see [[1]]")}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ReadPendingFields(row.text), row.fields) << row.what;
}

// Builds a message whose values all carry n, so a printed line can be traced to its message. For n
// = 3 the date is 12/3/26, the time 9:03 AM and the phone 555-0103. Actions 0 and 2 print as
// Telephoned and Please Call.
PhoneMessage MessageFor(int n, const QString &to)
{
    PhoneMessage message;
    message.date = QStringLiteral("12/%1/26").arg(n);
    message.time = QStringLiteral("9:%1 AM").arg(n, 2, 10, QLatin1Char('0'));
    message.to = to;
    message.caller = QStringLiteral("Caller%1").arg(n);
    message.company = QStringLiteral("Company%1").arg(n);
    message.phone = QStringLiteral("555-01%1").arg(n, 2, 10, QLatin1Char('0'));
    message.actions.set(0);
    message.actions.set(2);
    message.note = QStringLiteral("Note%1 of the day").arg(n);
    message.logId = QStringLiteral("0");
    message.receiptStatus = QStringLiteral("0");
    return message;
}

// Ann's phone messages reach Bob on a real post office; Bob's main window fetches them and
// prints them from its File menu.
class PendingPrintTest : public OfficeFixture
{
protected:
    // The post office must stand before the logon, and the logon must succeed before the main
    // window is made.
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
    }
    // The window goes first, while the post office it works with still exists.
    void TearDown() override
    {
        window.reset();
        OfficeFixture::TearDown();
    }

    // Sends the messages and has the window fetch them. The check compares with the whole
    // collection, so call this once in a test, on an empty collection. A failed ASSERT leaves only
    // this helper; the test itself goes on.
    void receive(const std::vector<PhoneMessage> &messages)
    {
        for (const PhoneMessage &message : messages)
            send(BuildPhoneSubject(message), BuildNoteText(message));
        window->FetchPhoneMessages(true, true);
        ASSERT_EQ(Messages::shared().Count(), int(messages.size()));
    }

    // Looks for the action by its exact text in the first menu, so a renamed or moved entry fails
    // the test instead of silently printing nothing.
    void printPending()
    {
        for (QAction *action : window->menuBar()->actions().value(0)->menu()->actions()) {
            if (action->text() == QLatin1String("Print Pending Messages")) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no Print Pending Messages in the File menu";
    }

    // The callers of the collection's messages, in its order.
    static QStringList callersInCollectionOrder()
    {
        QStringList callers;
        // The collection counts its items from 1.
        for (int i = 1; i <= Messages::shared().Count(); ++i)
            callers << ParseNoteText(Messages::shared().Item(i)->NoteText()).message.caller;
        return callers;
    }

    // Members are initialised in the order of declaration, and the printer scope takes this path,
    // so it must stay above it. The window comes last and is therefore destroyed before the box
    // and printer scopes.
    QString pdf = QDir::homePath() + QStringLiteral("/pending.pdf");
    ScriptedBoxesScope boxes;
    ScriptedPrinterScope printer{pdf};
    std::unique_ptr<frmMain> window;
};

TEST_F(PendingPrintTest, NineMessagesPrintEightOnTheFirstPageAndOneOnTheSecond)
{
    std::vector<PhoneMessage> sent;
    // Only message 1 has another recipient, so the header shows which message it was taken from.
    for (int n = 1; n <= 9; ++n)
        sent.push_back(MessageFor(n, n == 1 ? QStringLiteral("Pat Quinn") : QStringLiteral("Lee Ward")));
    receive(sent);
    for (int i = 1; i <= 9; ++i)
        EXPECT_FALSE(Messages::shared().Item(i)->Read);
    printPending();
    // Printing the list for someone is no reading of it.
    for (int i = 1; i <= 9; ++i)
        EXPECT_FALSE(Messages::shared().Item(i)->Read) << i;
    // The expected order is read from the collection, since it need not be the order of sending.
    const QStringList callers = callersInCollectionOrder();
    const QString first = ParseNoteText(Messages::shared().Item(1)->NoteText()).message.to;

    const QStringList pages = PdfLayoutPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QStringList lines = SimplifiedLines(pages[0]);
    // One header line and eight messages of six lines each make 49.
    ASSERT_EQ(lines.size(), 1 + 8 * 6);
    // The header names the first message's recipient, whoever the others are for.
    EXPECT_EQ(lines[0], first);
    QStringList printedCallers;
    // The lines of both pages are joined, so the nine callers must run on across the page break
    // without a gap or a repeat.
    for (const QString &line : lines + SimplifiedLines(pages.value(1))) {
        if (line.startsWith(QLatin1String("NAME: ")))
            printedCallers << line.mid(6);
    }
    EXPECT_EQ(printedCallers, callers);
    // "Caller" has six letters, so the rest is the number MessageFor was given. It yields the
    // values expected for the first message.
    const int n = callers[0].mid(6).toInt();
    EXPECT_EQ(lines.mid(1, 6), (QStringList{QStringLiteral("DATE: 12/%1/26 9:%2 AM").arg(n).arg(n, 2, 10, QLatin1Char('0')),
                                            QStringLiteral("NAME: Caller%1").arg(n), QStringLiteral("OF: Company%1").arg(n),
                                            QStringLiteral("PHONE: 555-01%1").arg(n, 2, 10, QLatin1Char('0')),
                                            QStringLiteral("ACTION: Telephoned Please Call"),
                                            QStringLiteral("MESSAGE: Note%1 of the day").arg(n)}));
    // The ninth message alone, without a header.
    EXPECT_EQ(SimplifiedLines(pages[1]).size(), 6);

    const PrintGeometry page(printer.printer().printer);
    const std::vector<PdfWord> words = PdfWords(pdf);
    const std::vector<PrintedLine> onFirst = PrintedLines(words, 1);
    ASSERT_EQ(onFirst.size(), 1u + 8 * 6);
    for (size_t i = 1; i < onFirst.size(); ++i) {
        SCOPED_TRACE(onFirst[i].text().toStdString());
        // The label starts at column 9 and its value at column 25 of the field font. Positions are
        // in points, with half a point of tolerance.
        EXPECT_NEAR(onFirst[i].words[0].xMin, page.column(9, page.fields), 0.5);
        EXPECT_NEAR(onFirst[i].words[1].xMin, page.column(25, page.fields), 0.5);
        // Six lines a message and an empty one after it.
        const double gap = i % 6 == 1 ? 2 : 1;
        if (i > 1) {
            EXPECT_NEAR(onFirst[i].baseline - onFirst[i - 1].baseline, gap * page.fields.line, 0.1);
        }
    }
    // The second page starts with two empty lines and no header: its first line stands where
    // a line of the field font stands after two empty ones.
    const std::vector<PrintedLine> onSecond = PrintedLines(words, 2);
    ASSERT_EQ(onSecond.size(), 6u);
    // On the first page the fields begin six header lines below the top.
    const double firstDateTop = page.top + 4 * page.header.line + 2 * page.header.line;
    // The distance from the top of a field line to its baseline, measured on page one. Added to
    // the expected top on page two, it gives the baseline there without knowing the font's ascent.
    const double inkOffset = onFirst[1].baseline - firstDateTop;
    EXPECT_NEAR(onSecond[0].baseline, page.top + 2 * page.fields.line + inkOffset, 0.1);
    EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(pdf)});
}

TEST_F(PendingPrintTest, PrintingLeavesTheMessagesUnreadInTheListAndInTheStore)
{
    receive({MessageFor(1, QStringLiteral("Pat Quinn")), MessageFor(2, QStringLiteral("Pat Quinn")),
             MessageFor(3, QStringLiteral("Pat Quinn"))});
    const auto pending = [this] { return window->StatusBar1->PanelText(QStringLiteral("Pending")); };
    // Maildir keeps a message's flags in its file name after ":2,", where S means seen. Both
    // folders are searched because a message may lie in either; a name without flags gives an
    // empty section.
    const auto readInStore = [this] {
        QStringList read;
        for (const QString &folder : {QStringLiteral("new"), QStringLiteral("cur")}) {
            for (const QString &file : filesIn(QStringLiteral("bob"), folder)) {
                if (file.section(QStringLiteral(":2,"), 1).contains(QLatin1Char('S')))
                    read << file;
            }
        }
        return read;
    };
    ASSERT_EQ(pending(), QStringLiteral("3 Pending Messages, 3 Unread"));
    printPending();
    ASSERT_EQ(PdfLayoutPages(pdf).size(), 1);
    EXPECT_EQ(readInStore(), QStringList());
    EXPECT_EQ(pending(), QStringLiteral("3 Pending Messages, 3 Unread"));

    // Get Messages finds them as they were: still unread, and nothing new to alert about.
    window->ToolbarButtonClick(QStringLiteral("GetNew"));
    EXPECT_EQ(pending(), QStringLiteral("3 Pending Messages, 3 Unread"));
    // Every row must still show icon 1 after the messages are fetched again.
    for (int i = 0; i < window->lvMsgs->topLevelItemCount(); ++i)
        EXPECT_EQ(window->lvMsgs->Icon(window->lvMsgs->topLevelItem(i)), 1) << i;
    for (QWidget *shown : QApplication::topLevelWidgets())
        EXPECT_FALSE(shown->isVisible() && shown->objectName() == QStringLiteral("frmNotify")) << "an alert";

    // And the next start too.
    window.reset();
    // Signing off and emptying the collection removes what the process remembers, so the counts
    // below can come only from the store.
    ASSERT_TRUE(SignOffMail());
    Messages::shared().Clear();
    ASSERT_TRUE(LogonMail());
    window = std::make_unique<frmMain>();
    window->show();
    window->FetchPhoneMessages(true, true);
    EXPECT_EQ(pending(), QStringLiteral("3 Pending Messages, 3 Unread"));
    // Still the single box from the one printout; neither fetching nor the new start added
    // another.
    EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(pdf)});
}

TEST_F(PendingPrintTest, NoPendingMessagePrintsNothing)
{
    // Fetching from an empty mailbox leaves the collection empty, and printing must then stop
    // before it creates a file or shows a box.
    window->FetchPhoneMessages(true, true);
    ASSERT_EQ(Messages::shared().Count(), 0);
    printPending();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(PendingPrintTest, ALongNoteWrapsInItsColumnAndTextBeyondAsciiSurvives)
{
    PhoneMessage message = MessageFor(1, QStringLiteral("Zoë Ångström"));
    message.caller = QStringLiteral("Søren Þórsson");
    message.company = QStringLiteral("Müller & Söhne, Łódź");
    QStringList words;
    // Numbered words make a lost, repeated or swapped one show up. The loop ends at the first
    // length of 700 or more: 89 words with 702 characters.
    while (words.join(QLatin1Char(' ')).size() < 700)
        words << QStringLiteral("Grüße%1").arg(words.size() + 1);
    message.note = words.join(QLatin1Char(' '));
    receive({message});
    printPending();

    const QString text = PdfLayoutPages(pdf).value(0);
    for (const QString &typed : {message.to, message.caller, message.company})
        EXPECT_TRUE(text.contains(typed)) << typed.toStdString();
    const PrintGeometry page(printer.printer().printer);
    QStringList printed;
    for (const PrintedLine &line : PrintedLines(PdfWords(pdf), 1)) {
        for (const PdfWord &word : line.words) {
            // A word may end half a point past the right edge, which allows for rounding in the
            // PDF.
            EXPECT_LE(word.xMax, page.textEnd() + 0.5) << word.text.toStdString() << " runs past the rule's end";
            if (word.text.startsWith(QStringLiteral("Grüße")))
                printed << word.text;
        }
        // A wrapped line of the note starts in the value column.
        if (line.words[0].text.startsWith(QStringLiteral("Grüße"))) {
            // The note's first line begins with its label, so only the continuation lines get
            // here.
            EXPECT_NEAR(line.words[0].xMin, page.column(25, page.fields), 0.5);
        }
    }
    // Comparing the whole list shows that wrapping neither split a word nor dropped one at a
    // line's end.
    EXPECT_EQ(printed, words);
}

TEST_F(PendingPrintTest, ANoteTextThatCannotBeFetchedPrintsAsEmptyValues)
{
    receive({MessageFor(1, QStringLiteral("Pat Quinn")), MessageFor(2, QStringLiteral("Pat Quinn"))});
    // The subject is taken while the message can still be read. Afterwards the collection keeps an
    // item whose text is gone from the store.
    const QString gone = Messages::shared().Item(2)->Subject;
    deleteElsewhere(gone);
    printPending();

    // The failed fetch is reported first, and the printout still runs to its end. The size is
    // asserted because both entries are indexed below.
    ASSERT_EQ(boxes.boxes().asked.size(), 2u);
    EXPECT_EQ(boxes.boxes().asked[0].title, QStringLiteral("GetNoteText Error"));
    EXPECT_EQ(boxes.boxes().asked[1], PrintedToFileBox(pdf));
    const QStringList lines = SimplifiedLines(PdfLayoutPages(pdf).value(0));
    // The header and the six lines of the first message are skipped. What remains belongs to the
    // second message, whose labels print without values.
    EXPECT_EQ(lines.mid(7), (QStringList{"DATE:", "NAME:", "OF:", "PHONE:", "ACTION:", "MESSAGE:"}));
}

} // namespace
