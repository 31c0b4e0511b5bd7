// The printout of the pending messages: the values it takes out of each note text, and its pages.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pdfreader.h"
#include "phonemsg/notetext.h"
#include "printgeometry.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedprinter.h"
#include "tools/printpending.h"

bool operator==(const PendingFields &a, const PendingFields &b)
{
    return a.date == b.date && a.to == b.to && a.caller == b.caller && a.company == b.company && a.phone == b.phone
        && a.action == b.action && a.message == b.message;
}

void PrintTo(const PendingFields &f, std::ostream *os)
{
    *os << "{date \"" << f.date.toStdString() << "\", to \"" << f.to.toStdString() << "\", caller \""
        << f.caller.toStdString() << "\", company \"" << f.company.toStdString() << "\", phone \""
        << f.phone.toStdString() << "\", action \"" << f.action.toStdString() << "\", message \""
        << f.message.toStdString() << "\"}";
}

namespace {

const QString WorkedExample = QStringLiteral(
    "RINGWELL\r\n\r\nTO:\t\tPat Quinn\r\nDATE:\t\t5/14/96\t2:35 PM\r\nNAME:\t\tDana Ruiz\r\nOF:\t\tAcme Tool Supply\r\n"
    "PHONE:\t\t555-0142\r\nACTION:\t\tTelephoned\r\n\t\tPlease Call\r\n\t\tUrgent\r\n\t\t[025]\r\n"
    "MESSAGE:\tNeeds the quote before Friday.\r\n[[57|10]]");

PendingFields Only(QString PendingFields::*field, const char *value)
{
    PendingFields fields;
    fields.*field = QString::fromUtf8(value);
    return fields;
}

TEST(PendingFieldsTest, TheValuesComeOutOfTheNoteTextByThePrintoutsOwnRules)
{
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
    };
    for (const auto &row : rows)
        EXPECT_EQ(ReadPendingFields(row.text), row.fields) << row.what;
}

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

class PendingPrintTest : public ::testing::Test
{
protected:
    PendingPrintTest()
        : pdf(QDir::homePath() + QStringLiteral("/pending.pdf"))
        , printer(pdf)
    {
    }

    // Prints the note texts, noting which were asked for.
    void Print(const QStringList &texts)
    {
        PrintPendingNotes(int(texts.size()), [&](int i) {
            asked.push_back(i);
            return texts.value(i - 1);
        });
    }

    QString pdf;
    ScriptedBoxesScope boxes;
    ScriptedPrinterScope printer;
    std::vector<int> asked;
};

TEST_F(PendingPrintTest, NineMessagesPrintEightOnTheFirstPageAndOneOnTheSecond)
{
    QStringList texts;
    for (int n = 1; n <= 9; ++n)
        texts << BuildNoteText(MessageFor(n, n == 1 ? QStringLiteral("Pat Quinn") : QStringLiteral("Lee Ward")));
    Print(texts);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    const QStringList pages = PdfLayoutPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = SimplifiedLines(pages[0]);
    // The header names the first message's recipient, though the others are for somebody else.
    ASSERT_EQ(first.size(), 1 + 8 * 6);
    EXPECT_EQ(first[0], QStringLiteral("Pat Quinn"));
    EXPECT_EQ(first.mid(1, 6), (QStringList{"DATE: 12/1/26 9:01 AM", "NAME: Caller1", "OF: Company1", "PHONE: 555-0101",
                                            "ACTION: Telephoned Please Call", "MESSAGE: Note1 of the day"}));
    EXPECT_EQ(first.mid(43, 6).first(), QStringLiteral("DATE: 12/8/26 9:08 AM"));
    EXPECT_EQ(SimplifiedLines(pages[1]),
              (QStringList{"DATE: 12/9/26 9:09 AM", "NAME: Caller9", "OF: Company9", "PHONE: 555-0109",
                           "ACTION: Telephoned Please Call", "MESSAGE: Note9 of the day"}));

    const PrintGeometry page(printer.printer().printer);
    const std::vector<PdfWord> words = PdfWords(pdf);
    const std::vector<PrintedLine> lines = PrintedLines(words, 1);
    ASSERT_EQ(lines.size(), 1u + 8 * 6);
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text().toStdString());
        EXPECT_NEAR(lines[i].words[0].xMin, page.column(9, page.fields), 0.5);
        EXPECT_NEAR(lines[i].words[1].xMin, page.column(25, page.fields), 0.5);
        // Six lines a message and an empty one after it.
        const double gap = i % 6 == 1 && i > 1 ? 2 : 1;
        if (i > 1) {
            EXPECT_NEAR(lines[i].baseline - lines[i - 1].baseline, gap * page.fields.line, 0.1);
        }
    }
    // The second page starts with two empty lines and no header: its first line stands where
    // the first page's name line would have followed two empty lines of the field font.
    const std::vector<PrintedLine> second = PrintedLines(words, 2);
    ASSERT_EQ(second.size(), 6u);
    const double firstDateTop = page.top + 4 * page.header.line + 2 * page.header.line;
    const double inkOffset = lines[1].baseline - firstDateTop;
    EXPECT_NEAR(second[0].baseline, page.top + 2 * page.fields.line + inkOffset, 0.1);
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(PendingPrintTest, NoPendingMessagePrintsNothing)
{
    Print({});
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(PendingPrintTest, ALongNoteWrapsInItsColumnAndTextBeyondAsciiSurvives)
{
    PhoneMessage message = MessageFor(1, QStringLiteral("Zoë Ångström"));
    message.caller = QStringLiteral("Søren Þórsson");
    QStringList words;
    while (words.join(QLatin1Char(' ')).size() < 700)
        words << QStringLiteral("Grüße%1").arg(words.size() + 1);
    message.note = words.join(QLatin1Char(' '));
    Print({BuildNoteText(message)});

    const QString text = PdfLayoutPages(pdf).value(0);
    EXPECT_TRUE(text.contains(message.to));
    EXPECT_TRUE(text.contains(message.caller));
    const PrintGeometry page(printer.printer().printer);
    QStringList printed;
    for (const PrintedLine &line : PrintedLines(PdfWords(pdf), 1)) {
        for (const PdfWord &word : line.words) {
            EXPECT_LE(word.xMax, page.left + page.width + 0.5) << word.text.toStdString();
            if (word.text.startsWith(QStringLiteral("Grüße")))
                printed << word.text;
        }
        // A wrapped line of the note starts in the value column.
        if (line.words[0].text.startsWith(QStringLiteral("Grüße"))) {
            EXPECT_NEAR(line.words[0].xMin, page.column(25, page.fields), 0.5);
        }
    }
    EXPECT_EQ(printed, words);
}

} // namespace
