/*
 * Checks the plain text form of a phone message: BuildNoteText writes labelled lines and a
 * bracketed trailer, and ParseNoteText turns such a text back into a PhoneMessage and tells
 * whether a receipt is due. Most tests start from a copy of one filled message, change a few
 * fields, build the text and compare what is read back. A table of hand-written texts covers input
 * the builder would not produce, and further tests repeat building and reading to show that the
 * text stays the same from save to save. The subject line and the shared label and settings values
 * are checked separately.
 */
#include <QStringList>

#include <gtest/gtest.h>

#include "qtprint.h"

#include "phonemsg/notetext.h"

namespace {

// A QString rather than a char literal, so that "TO:" + TAB uses QString's operator+. Two literals
// cannot be joined with +.
const QString TAB = QStringLiteral("\t");
const QString CRLF = QStringLiteral("\r\n");

// Returned by value, so each test changes a copy of its own. No text field is empty, and a receipt
// is requested with status "0", which the trailer shows as 10.
PhoneMessage workedExample()
{
    PhoneMessage m;
    m.to = QStringLiteral("Pat Quinn");
    m.date = QStringLiteral("5/14/96");
    m.time = QStringLiteral("2:35 PM");
    m.caller = QStringLiteral("Dana Ruiz");
    m.company = QStringLiteral("Acme Tool Supply");
    m.phone = QStringLiteral("555-0142");
    // These three actions are the digits 0, 2 and 5, which the built text lists as [025].
    m.actions.set(Action::Telephoned).set(Action::PleaseCall).set(Action::Urgent);
    m.note = QStringLiteral("Needs the quote before Friday.");
    m.logId = QStringLiteral("57");
    m.receiptRequested = true;
    m.receiptStatus = QStringLiteral("0");
    return m;
}

TEST(NoteText, WorkedExampleBuildsThirteenLines)
{
    // The first action shares the label's line, the others follow on lines of two TABs, and the
    // bracketed digits close the list. MESSAGE: takes one TAB where the other labels take two. The
    // join puts a CRLF between lines and none after the trailer.
    const QStringList expected = {
        "RINGWELL",
        "",
        "TO:" + TAB + TAB + "Pat Quinn",
        "DATE:" + TAB + TAB + "5/14/96" + TAB + "2:35 PM",
        "NAME:" + TAB + TAB + "Dana Ruiz",
        "OF:" + TAB + TAB + "Acme Tool Supply",
        "PHONE:" + TAB + TAB + "555-0142",
        "ACTION:" + TAB + TAB + "Telephoned",
        TAB + TAB + "Please Call",
        TAB + TAB + "Urgent",
        TAB + TAB + "[025]",
        "MESSAGE:" + TAB + "Needs the quote before Friday.",
        "[[57|10]]",
    };
    EXPECT_EQ(BuildNoteText(workedExample()), expected.join(CRLF));
    EXPECT_EQ(BuildPhoneSubject(workedExample()), "PHONE: ! Dana Ruiz" + TAB + "555-0142");
}

TEST(NoteText, WorkedExampleReadsBack)
{
    const NoteReading reading = ParseNoteText(BuildNoteText(workedExample()));
    EXPECT_EQ(reading.message, workedExample());
    // Due because a receipt is requested and its status is still "0"; the reading cases below show
    // that status 1 or 2 ends that.
    EXPECT_TRUE(reading.receiptDue);
}

TEST(NoteText, SubjectWithoutUrgency)
{
    PhoneMessage m = workedExample();
    // Only the "! " depends on Urgent; the rest of the subject stays as it was.
    m.actions.reset(Action::Urgent);
    EXPECT_EQ(BuildPhoneSubject(m), "PHONE: Dana Ruiz" + TAB + "555-0142");
}

TEST(NoteText, SubjectCutsAVeryLongCallerOrPhone)
{
    PhoneMessage m = workedExample();
    m.caller = QString(1024 * 1024, QLatin1Char('c'));
    m.phone = QString(5000, QLatin1Char('5'));
    // Caller and phone are each cut to 1000 characters, so this subject is 9 + 1000 + 1 + 1000 =
    // 2010 characters long, however long the fields are.
    EXPECT_EQ(BuildPhoneSubject(m), "PHONE: ! " + QString(1000, QLatin1Char('c')) + TAB + QString(1000, QLatin1Char('5')));
    // Compared with == inside EXPECT_TRUE, so that a failure does not print a caller of a million
    // characters.
    EXPECT_TRUE(ParseNoteText(BuildNoteText(m)).message == m) << "the note text keeps them whole";
}

TEST(NoteText, BuildEdgeCases)
{
    PhoneMessage none = workedExample();
    // With no action set there is no caption to write, so the empty brackets move up to the
    // label's own line.
    none.actions.reset();
    EXPECT_TRUE(BuildNoteText(none).contains("ACTION:" + TAB + TAB + "[]" + CRLF));
    EXPECT_TRUE(ParseNoteText(BuildNoteText(none)).message.actions.none());

    PhoneMessage both = workedExample();
    // Both actions have the caption "Returned Call", so the captions cannot tell them apart. The
    // digits [16] can, and reading goes by those.
    both.actions.reset().set(Action::ReturnedCall).set(Action::FollowUpReturnedCall);
    const QString text = BuildNoteText(both);
    EXPECT_TRUE(text.contains("ACTION:" + TAB + TAB + "Returned Call" + CRLF + TAB + TAB + "Returned Call" + CRLF
                              + TAB + TAB + "[16]" + CRLF));
    EXPECT_EQ(ParseNoteText(text).message.actions, both.actions);

    PhoneMessage noCompany = workedExample();
    noCompany.company.clear();
    // An empty field keeps its line, label and TABs. It reads back equal to QString(), as Qt
    // treats null and empty strings as equal.
    EXPECT_TRUE(BuildNoteText(noCompany).contains("OF:" + TAB + TAB + CRLF));
    EXPECT_EQ(ParseNoteText(BuildNoteText(noCompany)).message.company, QString());
}

// One text and all that reading it must give. Whether a receipt is due stands beside the message
// because NoteReading reports it separately.
struct ReadCase {
    const char *shows;
    QString text;
    PhoneMessage expected;
    bool receiptDue;
};

// Starts from a default PhoneMessage, so a case names only the fields its text sets, and the
// comparison also proves that reading left the others at their defaults.
PhoneMessage with(std::function<void(PhoneMessage &)> change)
{
    PhoneMessage m;
    change(m);
    return m;
}

TEST(NoteText, ReadingRules)
{
    const QString head = "RINGWELL" + CRLF + CRLF + "TO:" + TAB + TAB + "Pat" + CRLF;
    const QString actions = "ACTION:" + TAB + TAB + "[]" + CRLF;
    // Many texts hold only the lines their rule needs, so these cases also show that labels may be
    // missing. The CRLF before a trailer belongs to neither the note nor the trailer.
    const ReadCase cases[] = {
        {"an empty date: the time is read as the date",
         "DATE:" + TAB + TAB + TAB + "2:35 PM" + CRLF + "MESSAGE:" + TAB + "x" + CRLF + "[[0|00]]",
         with([](PhoneMessage &m) { m.date = "2:35 PM"; m.note = "x"; m.logId = "0"; }), false},
        {"a note that begins with TABs loses them",
         "MESSAGE:" + TAB + TAB + TAB + "indented" + CRLF + "[[3|00]]",
         with([](PhoneMessage &m) { m.note = "indented"; m.logId = "3"; }), false},
        {"a note holding [[ keeps it: the trailer is the last [[",
         "MESSAGE:" + TAB + "see [[here]]" + CRLF + "[[3|00]]",
         with([](PhoneMessage &m) { m.note = "see [[here]]"; m.logId = "3"; }), false},
        {"a company holding a label: the label that begins a line is the field's",
         "OF:" + TAB + TAB + "The PHONE: Shop" + CRLF + "PHONE:" + TAB + TAB + "555" + CRLF,
         with([](PhoneMessage &m) { m.company = "The PHONE: Shop"; m.phone = "555"; }), false},
        {"every field holding another's label, and a note holding every label",
         "TO:" + TAB + TAB + "a DATE: b" + CRLF + "DATE:" + TAB + TAB + "5/14/96" + TAB + "MESSAGE: x" + CRLF
             + "NAME:" + TAB + TAB + "ACTION: [9]" + CRLF + "ACTION:" + TAB + TAB + "[2]" + CRLF
             + "MESSAGE:" + TAB + "TO: x" + CRLF + "NAME: y" + CRLF + "ACTION:" + TAB + TAB + "[5]" + CRLF + "[[3|00]]",
         with([](PhoneMessage &m) {
             // The time is "MESSAGE: x" because a TAB parts it from the date, and a label in
             // mid-line does not end a field that a label at the start of a line can end.
             m.to = "a DATE: b"; m.date = "5/14/96"; m.time = "MESSAGE: x"; m.caller = "ACTION: [9]";
             // Action 2 comes from the ACTION: line above the note. The [5] stands after MESSAGE:,
             // so it stays note text even though its label begins a line.
             m.actions.set(2); m.note = "TO: x" + CRLF + "NAME: y" + CRLF + "ACTION:" + TAB + TAB + "[5]"; m.logId = "3";
         }), false},
        {"a label that begins no line is still found",
         "x NAME:" + TAB + TAB + "Dana" + CRLF + "y ACTION:" + TAB + TAB + "[7]" + CRLF,
         with([](PhoneMessage &m) { m.caller = "Dana"; m.actions.set(7); }), false},
        {"a text without any label is all note",
         "Call Dana back" + CRLF + "about the quote",
         with([](PhoneMessage &m) { m.note = "Call Dana back" + CRLF + "about the quote"; }), false},
        {"no trailer: no log identifier, no receipt",
         head + actions + "MESSAGE:" + TAB + "plain note",
         with([](PhoneMessage &m) { m.to = "Pat"; m.note = "plain note"; }), false},
        {"flag text 1]]: receipt requested and due",
         "MESSAGE:" + TAB + "n" + CRLF + "[[57|1]]",
         with([](PhoneMessage &m) { m.note = "n"; m.logId = "57"; m.receiptRequested = true; }), true},
        {"receipt received",
         "MESSAGE:" + TAB + "n" + CRLF + "[[57|11]]",
         with([](PhoneMessage &m) { m.note = "n"; m.logId = "57"; m.receiptRequested = true; m.receiptStatus = "1"; }), false},
        {"receipt ignored",
         "MESSAGE:" + TAB + "n" + CRLF + "[[57|12]]",
         with([](PhoneMessage &m) { m.note = "n"; m.logId = "57"; m.receiptRequested = true; m.receiptStatus = "2"; }), false},
        {"no receipt asked: status stays 0 whatever follows",
         "MESSAGE:" + TAB + "n" + CRLF + "[[57|01]]",
         with([](PhoneMessage &m) { m.note = "n"; m.logId = "57"; }), false},
        {"actions: digits between the brackets, others skipped",
         "ACTION:" + TAB + TAB + "Urgent" + CRLF + TAB + TAB + "[5x9 0]" + CRLF,
         with([](PhoneMessage &m) { m.actions.set(0).set(5).set(9); }), false},
        {"actions: no closing bracket ticks nothing",
         "ACTION:" + TAB + TAB + "[025" + CRLF,
         PhoneMessage{}, false},
        {"a label at the very end has no value",
         "NAME:",
         PhoneMessage{}, false},
        {"no MESSAGE label: empty note and no trailer",
         "NAME:" + TAB + TAB + "Dana" + CRLF + "[[57|10]]",
         with([](PhoneMessage &m) { m.caller = "Dana"; }), false},
        {"the empty text",
         QString(), PhoneMessage{}, false},
    };
    for (const ReadCase &c : cases) {
        const NoteReading reading = ParseNoteText(c.text);
        EXPECT_EQ(reading.message, c.expected) << c.shows;
        EXPECT_EQ(reading.receiptDue, c.receiptDue) << c.shows;
    }
}

TEST(NoteText, BuildReadBuildChangesNothing)
{
    PhoneMessage multiLine = workedExample();
    // The note ends in a line break of its own. Reading must drop only the break that stands
    // before the trailer, or the note would lose a line on each save.
    multiLine.note = "line one" + CRLF + "line two" + CRLF;
    multiLine.logId = "0";
    multiLine.receiptRequested = false;
    PhoneMessage unicode = workedExample();
    unicode.caller = QStringLiteral("Zoë Ångström 李");
    unicode.note = QString();
    // Adds to the three actions of the worked example, so four captions are written and read.
    unicode.actions.set(Action::Forwarded);
    // Survives the round trip only because the receipt is still requested; without a request the
    // status reads back as "0".
    unicode.receiptStatus = "1";

    // Fields that hold the labels' texts, a note that holds the trailer's brackets.
    PhoneMessage labelled = workedExample();
    labelled.to = "Pat MESSAGE: Quinn";
    labelled.company = "The PHONE: Shop [[1|11]]";
    labelled.phone = "DATE:" + TAB + "555";
    // The note's last line looks like a trailer, but the real one, [[57|10]], follows it and is
    // the last "[[" in the text.
    labelled.note = "see [[here]]" + CRLF + "PHONE:" + TAB + TAB + "999" + CRLF + "[[2|12]]";

    for (const PhoneMessage &original : {workedExample(), multiLine, unicode, labelled}) {
        const QString first = BuildNoteText(original);
        const NoteReading reading = ParseNoteText(first);
        EXPECT_EQ(reading.message, original);
        const QString second = BuildNoteText(reading.message);
        EXPECT_EQ(second, first);
        // A second round, since a break gained or lost in reading could first show in the text
        // built from it.
        EXPECT_EQ(BuildNoteText(ParseNoteText(second).message), first) << "no line break gained on each save";
    }
}

TEST(NoteText, ATextWithoutTrailerSavesBackStably)
{
    // As a person might type it: most labels are absent and there is no trailer. Saving writes the
    // empty logId as 0, so the identifier changes once, from empty to "0", and stays there.
    const QString typed = "NAME:" + TAB + TAB + "Dana" + CRLF + "MESSAGE:" + TAB + "call back";
    const NoteReading reading = ParseNoteText(typed);
    EXPECT_EQ(reading.message.logId, QString());
    const QString saved = BuildNoteText(reading.message);
    EXPECT_TRUE(saved.endsWith("[[0|00]]")) << "an unlogged message";
    const NoteReading again = ParseNoteText(saved);
    EXPECT_EQ(again.message.logId, QStringLiteral("0"));
    EXPECT_EQ(BuildNoteText(again.message), saved) << "the trailer does not grow with each save";
}

TEST(NoteText, ApplyFieldLabelsSetsTheLabelsAndTheSettingsCopies)
{
    EXPECT_EQ(FieldLabels().size(), 8);
    // Changes values that FieldLabels(), DefaultActions() and PollMinutes() hand out without any
    // object, so they are shared by the whole process. The order of the labels is not that of the
    // lines: DATE: is at 1 and TO: at 3.
    ApplyFieldLabels(QStringLiteral("13"), 5);
    EXPECT_EQ(FieldLabels().at(1), QStringLiteral("DATE:"));
    EXPECT_EQ(FieldLabels().at(3), QStringLiteral("TO:"));
    EXPECT_EQ(FieldLabels().at(4), QStringLiteral("NAME:"));
    EXPECT_EQ(FieldLabels().at(5), QStringLiteral("OF:"));
    EXPECT_EQ(FieldLabels().at(6), QStringLiteral("PHONE:"));
    EXPECT_EQ(FieldLabels().at(7), QStringLiteral("MESSAGE:"));
    EXPECT_EQ(DefaultActions(), QStringLiteral("13"));
    EXPECT_EQ(PollMinutes(), 5);
}

} // namespace
