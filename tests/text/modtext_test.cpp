/*
 * Runs the text helpers of text/modtext.h against worked values, then the helpers that place
 * windows and cut text in on-screen widgets. The text tests concentrate on the edges: empty text,
 * adjacent or final delimiters, and positions, which count from 1. PopToken and NextToken also
 * change their first argument, so those tests check it after a call as well as the returned token.
 * ReplaceAll is compared with a plain reference loop over generated texts too. The widget tests
 * need the application object to exist, and the cutting test also needs an active window.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "text/modtext.h"
#include "text/onscreen.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

const QString TAB = QStringLiteral("\t");

// One call of GetField with the text it must return; n and start both count from 1.
struct FieldCase {
    const char *shows;
    QString text;
    int n;
    QString delimiter;
    int start;
    QString defaultValue;
    QString expected;
};

TEST(GetField, HoldsRowByRow)
{
    // With start 2, "a,b,c" is read from its first comma, so field 1 is "b". A start equal to the
    // length already gives the default, although a character stands at that position. An empty
    // field that exists gives the empty text, and only a field beyond the last gives the default.
    const FieldCase cases[] = {
        {"first of date and time", "1996/05/12 14:30", 1, " ", 1, "x", "1996/05/12"},
        {"last field runs to the end", "1996/05/12 14:30", 2, " ", 1, "", "14:30"},
        {"beyond the last field gives the default", "1996/05/12 14:30", 3, " ", 1, "x", "x"},
        {"third of a date", "1996/05/12", 3, "/", 1, "", "12"},
        {"an empty field between delimiters", "a,,c", 2, ",", 1, "x", ""},
        {"text ends with the delimiter", "a,b,", 3, ",", 1, "x", ""},
        {"one more field after a final delimiter", "a,b,", 4, ",", 1, "x", "x"},
        {"a start above 1 stands for a delimiter", "a,b,c", 1, ",", 2, "", "b"},
        {"start not below the length", "a,b,c", 1, ",", 5, "x", "x"},
        {"start equal to the length", "abc", 1, ",", 3, "x", "x"},
        {"empty text", "", 1, ",", 1, "x", "x"},
        {"n 0 counts as 1, empty delimiter is a blank", "abc", 0, "", 1, "x", "abc"},
        {"start 0 counts as 1", "a b", 2, "", 0, "x", "b"},
        {"delimiter at position 1 belongs to field 1", "/05/12", 1, "/", 1, "", "/05"},
        {"TAB-split time after the date", "5/14/96\t2:35 PM", 2, "\t", 1, "", "2:35 PM"},
    };
    // All rows fail on the same source line, so the row's description is what tells them apart.
    for (const FieldCase &c : cases) {
        EXPECT_EQ(GetField(c.text, c.n, c.delimiter, c.start, c.defaultValue), c.expected) << c.shows;
    }
}

TEST(PopToken, SplitsRecipientLists)
{
    // The token and its delimiter leave the text, but the blank after the semicolon stays in front
    // of the next name.
    QString text = QStringLiteral("Ann Lee; Bob Roe");
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QStringLiteral("Ann Lee"));
    EXPECT_EQ(text, QStringLiteral(" Bob Roe"));

    text = QStringLiteral("Ann Lee;");
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(text.isEmpty());

    // Two delimiters side by side give an empty token. An empty result therefore does not mean the
    // end; only the emptied text does.
    text = QStringLiteral("a;;b");
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QStringLiteral("a"));
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QString());
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QStringLiteral("b"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(PopToken(text, QStringLiteral(";")), QString());
    EXPECT_TRUE(text.isEmpty());
}

TEST(StripLeading, RemovesOnlyLeadingRepetitions)
{
    EXPECT_EQ(StripLeading(TAB + TAB + "Smith", TAB), QStringLiteral("Smith"));
    // The TAB after the first other character stays.
    EXPECT_EQ(StripLeading(TAB + TAB + "x" + TAB, TAB), QStringLiteral("x") + TAB);
    EXPECT_EQ(StripLeading(QStringLiteral("Smith"), TAB), QStringLiteral("Smith"));
    EXPECT_EQ(StripLeading(TAB + TAB, TAB), QString());
    // The prefix is matched as a whole: "ab" goes twice and "-x" remains.
    EXPECT_EQ(StripLeading(QStringLiteral("abab-x"), QStringLiteral("ab")), QStringLiteral("-x"));
    // An empty prefix matches at the start of any text, so it must count as nothing to strip.
    EXPECT_EQ(StripLeading(QStringLiteral("x"), QString()), QStringLiteral("x"));
}

TEST(ReplaceAll, ReplacesOccurrencesThatReplacementsForm)
{
    const QString crlf = QStringLiteral("\r\n");
    // Removing the inner CR LF brings the outer CR and LF together, and that new pair has to go as
    // well.
    EXPECT_EQ(ReplaceAll(QStringLiteral("\r\r\n\n"), crlf, QString()), QString());
    EXPECT_EQ(ReplaceAll(QStringLiteral("Te&lephoned"), QStringLiteral("&"), QString()), QStringLiteral("Telephoned"));
    EXPECT_EQ(ReplaceAll("a" + crlf + "b" + TAB + "c", crlf, QStringLiteral("  ")), QStringLiteral("a  b\tc"));
    // The text shrinks step by step: "aaab", "aab", "ab", "b".
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaab"), QStringLiteral("ab"), QStringLiteral("b")), QStringLiteral("b"));
    // Values that would repeat without end leave the text as it was.
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    // "bb" contains "b", so each replacement would create the next match.
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QStringLiteral("b"), QStringLiteral("bb")), QStringLiteral("abc"));
}

// The rule as it reads: replace the first occurrence, then search again from the start.
QString ReplaceFirstUntilNone(QString text, const QString &search, const QString &replacement)
{
    // This ends only for rules that run out of matches. An empty search, or a replacement that
    // contains the search, would loop for good.
    for (qsizetype found; (found = text.indexOf(search)) >= 0;)
        text = text.left(found) + replacement + text.mid(found + search.size());
    return text;
}

TEST(ReplaceAll, GivesWhatReplacingTheFirstOccurrenceAgainAndAgainGives)
{
    // Small alphabets make occurrences that replacements join with their neighbours.
    const struct {
        // Each rule must end in the reference loop. "ab" to "ba" does, because every step moves a
        // b to the left: "aabb", "abab", "baab", "baba", "bbaa".
        QString search;
        QString replacement;
    } rules[] = {
        {QStringLiteral("ab"), QString()}, {QStringLiteral("ab"), QStringLiteral("b")},
        {QStringLiteral("ab"), QStringLiteral("ba")}, {QStringLiteral("aa"), QStringLiteral("a")},
        {QStringLiteral("aba"), QStringLiteral("b")}, {QStringLiteral("abab"), QStringLiteral("a")},
        {QStringLiteral("a"), QStringLiteral("bb")}, {QStringLiteral("\r\n"), QStringLiteral("  ")},
    };
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    quint32 seed = 12345;
    // Unsigned arithmetic wraps at 32 bits, as this generator needs. The shift drops the low bits,
    // which repeat after short cycles.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const auto &rule : rules) {
        for (int round = 0; round < 400; ++round) {
            QString text;
            // Lengths run from 0 to 13, so the empty text occurs too.
            const int length = int(next() % 14);
            // Only the CR LF rule draws from all four characters; the others draw from a and b,
            // which makes matches frequent.
            for (int i = 0; i < length; ++i)
                text += QLatin1Char("ab\r\n"[next() % (rule.search.startsWith(QLatin1Char('\r')) ? 4 : 2)]);
            EXPECT_EQ(ReplaceAll(text, rule.search, rule.replacement),
                      ReplaceFirstUntilNone(text, rule.search, rule.replacement))
                << qPrintable(text) << " / " << qPrintable(rule.search) << " / " << qPrintable(rule.replacement);
        }
    }
}

TEST(NextToken, WalksATextAndReportsTheEnd)
{
    const QString text = "Smith" + TAB + "555-1234";
    // The TAB is character 6, so the next token starts at 7. After the last token the start
    // becomes 0, which ends a caller's loop.
    int start = 1;
    EXPECT_EQ(NextToken(start, text, TAB), QStringLiteral("Smith"));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(NextToken(start, text, TAB), QStringLiteral("555-1234"));
    EXPECT_EQ(start, 0);

    start = 4;
    EXPECT_EQ(NextToken(start, QStringLiteral("no delimiter"), TAB), QStringLiteral("delimiter"));
    EXPECT_EQ(start, 0);

    // Position 2 is itself a delimiter, so the token is empty and the start moves on by one.
    start = 2;
    EXPECT_EQ(NextToken(start, QStringLiteral("a,,b"), QStringLiteral(",")), QString());
    EXPECT_EQ(start, 3);

    // With an empty text a start beyond it becomes 0; the same 5 with "abc" is an error and stays.
    start = 5;
    EXPECT_EQ(NextToken(start, QString(), TAB), QString());
    EXPECT_EQ(start, 0);
}

TEST(NextToken, StartOutsideTheTextShowsTheBox)
{
    for (int start : {0, -1, 5}) {
        // A new scope for each start keeps its record of boxes apart, so exactly one box is
        // expected each time.
        ScriptedBoxesScope scope;
        int position = start;
        EXPECT_EQ(NextToken(position, QStringLiteral("abc"), TAB), QString());
        EXPECT_EQ(position, start) << "start unchanged";
        const AskedBox expected{QStringLiteral("Error In String Token Procedure.  Invalid procedure call or argument"),
                                MsgBoxStyle::OkOnly, QStringLiteral("MAPI Ringwell")};
        ASSERT_EQ(scope.boxes().asked.size(), 1u);
        EXPECT_EQ(scope.boxes().asked[0], expected);
    }
    ScriptedBoxesScope scope;
    int position = 4;  // one past the end is still inside
    EXPECT_EQ(NextToken(position, QStringLiteral("abc"), TAB), QString());
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST(CenterForm, CentresANormalWindowAndLeavesOthers)
{
    QWidget form;
    form.resize(TwipsToPixelsX(4500), TwipsToPixelsY(3000));
    form.move(0, 0);
    form.show();
    CenterForm(&form);
    const QRect screen = form.screen()->geometry();
    const QSize frame = form.frameGeometry().size();
    // The free width is halved, but only a third of the free height goes above the window. One
    // pixel is allowed for rounding.
    EXPECT_NEAR(form.x(), (screen.width() - frame.width()) / 2, 1);
    EXPECT_NEAR(form.y(), (screen.height() - frame.height()) / 3, 1);

    // These windows are never shown; the state alone must keep CenterForm from moving them.
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        QWidget other;
        other.resize(200, 100);
        other.move(7, 9);
        other.setWindowState(state);
        const QPoint before = other.pos();
        CenterForm(&other);
        EXPECT_EQ(other.pos(), before);
    }
}

TEST(PlaceNearMain, OffsetsFromTheMainWindowCorner)
{
    QWidget main;
    main.move(100, 80);
    QWidget form;
    form.resize(150, 90);
    PlaceNearMain(&form, &main);
    // The offsets are given in twips and converted separately for each axis. The form keeps its
    // own size.
    EXPECT_EQ(form.pos(), QPoint(100 + TwipsToPixelsX(500), 80 + TwipsToPixelsY(600)));
    EXPECT_EQ(form.size(), QSize(150, 90));
}

TEST(CutSelection, MovesTheSelectionOfTheFocusedBox)
{
    QWidget window;
    auto *line = new QLineEdit(QStringLiteral("Dana Ruiz"), &window);
    auto *note = new QPlainTextEdit(QStringLiteral("first\nsecond"), &window);
    note->move(0, 40);
    window.show();
    // focusWidget() names a widget only while its window is active, and CutSelection depends on
    // the focus.
    QApplication::setActiveWindow(&window);

    line->setFocus();
    line->setSelection(0, 5);
    ASSERT_EQ(QApplication::focusWidget(), line);
    CutSelection();
    EXPECT_EQ(line->text(), QStringLiteral("Ruiz"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Dana "));

    // Cutting without a selection still writes to the clipboard, so the earlier "Dana " is lost.
    line->deselect();
    CutSelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()) << "an empty selection puts the empty text";
    EXPECT_EQ(line->text(), QStringLiteral("Ruiz"));

    note->setFocus();
    QTextCursor cursor = note->textCursor();
    // Positions 3 to 9 cover "st", the line break and "sec". QTextCursor gives such a break as
    // U+2029, and the clipboard must hold a plain newline.
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    note->setTextCursor(cursor);
    CutSelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("st\nsec"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("firond"));
}

} // namespace

TEST(NumberAtStart, ReadsLikeTheBasicReaderAndReadsBackWhatIsStored)
{
    struct Row {
        const char *text;
        double value;
    };
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number, so "12 34" gives 12. D works as an exponent letter like e, which makes "2D2" 200,
    // while an exponent without digits is dropped. Text without a number gives 0, just as a
    // written zero would.
    const Row rows[] = {
        {" 2475", 2475}, {"  -15x", -15}, {"abc", 0}, {"", 0}, {"1.5e3", 1500}, {"12 34", 12},
        {"+7", 7}, {".5", 0.5}, {"1e", 1}, {"-", 0}, {"6345\r\n", 6345}, {"2D2", 200},
    };
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(NumberAtStart(QLatin1String(row.text)), row.value) << row.text;
    // Zero and positive numbers get a blank where the minus sign would stand; NumberAtStart skips
    // it when reading back.
    EXPECT_EQ(NumberWithSignSpace(2475), QStringLiteral(" 2475"));
    EXPECT_EQ(NumberWithSignSpace(0), QStringLiteral(" 0"));
    EXPECT_EQ(NumberWithSignSpace(-30), QStringLiteral("-30"));
}
