// Printing the slip on the main window: the dialog, and the page read back from a PDF file.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mainwin/frmmain.h"
#include "owndesktop.h"
#include "pdfreader.h"
#include "platform/printer.h"
#include "printgeometry.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedprinter.h"
#include "tools/frmprintmsg.h"

namespace {

// The defaults fill each field, so a test overrides just the ones it is about. Five boxes are
// ticked here, yet the page carries three actions, Telephoned, Please Call and Urgent; the default
// slip thus prints eight lines before its note: the name, four fields and three actions.
struct Slip {
    const char *date = "5/14/96";
    const char *time = "2:35 PM";
    QString to = QStringLiteral("Pat Quinn");
    const char *caller = "Dana Ruiz";
    QString company = QStringLiteral("Acme Tool Supply");
    const char *phone = "555-0142";
    std::vector<int> ticked{0, 2, 5, 7, 9};
    QString note = QStringLiteral("Needs the quote before Friday.");
};

class PrintingTest : public ::testing::Test
{
protected:
    // The window must be exposed before a test measures it, since its frame position and the
    // wrapping of the note are compared later. A constructor cannot use ASSERT, so a window that
    // never appears is recorded as a failure and the test body still runs.
    PrintingTest()
        : pdf(QDir::homePath() + QStringLiteral("/printout.pdf"))
        , printer(pdf)
        , window(std::make_unique<frmMain>())
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Writes text slots 1 to 7 and sets or clears all ten boxes, so nothing of an earlier slip
    // remains and a test can call it again for each row on the same window.
    void Fill(const Slip &slip)
    {
        window->SetSlipText(1, QString::fromUtf8(slip.date));
        window->SetSlipText(2, QString::fromUtf8(slip.time));
        window->SetSlipText(3, slip.to);
        window->SetSlipText(4, QString::fromUtf8(slip.caller));
        window->SetSlipText(5, slip.company);
        window->SetSlipText(6, QString::fromUtf8(slip.phone));
        window->SetSlipText(7, slip.note);
        // Ticked as a received message is filled in, so that the follow-up boxes do not save.
        window->FillingSlip = true;
        for (int i = 0; i <= 9; ++i) {
            window->chMsg[i]->setEnabled(true);
            window->chMsg[i]->setChecked(std::find(slip.ticked.begin(), slip.ticked.end(), i) != slip.ticked.end());
        }
        // The flag goes down before the queued events run. Running them here brings the note box's
        // layout up to date before it is measured or printed.
        window->FillingSlip = false;
        QApplication::processEvents();
    }

    // Print Message from the toolbar, and in the dialog whatever the test does there.
    void PrintMessage(const std::function<void(frmPrintMsg &)> &inDialog)
    {
        // The toolbar click does not return while the modal dialog is open, so the work in the
        // dialog is queued first and runs from the dialog's own event loop. The callback has to
        // leave the dialog closed or closing, or the click below never returns. The flag catches a
        // click that opened no dialog, where the callback would be skipped in silence.
        bool reached = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<frmPrintMsg *>(QApplication::activeModalWidget());
            reached = dialog != nullptr;
            if (dialog)
                inDialog(*dialog);
        });
        window->ToolbarButtonClick(QStringLiteral("Print"));
        EXPECT_TRUE(reached) << "no print dialog was shown";
    }

    // When this returns the dialog has closed and the printout can be read back; the message boxes
    // shown on the way are in boxes.
    void PrintWithOk()
    {
        PrintMessage([](frmPrintMsg &dialog) { QTest::mouseClick(dialog.cbOk, Qt::LeftButton); });
    }

    // Measured on the same QPrinter that the window prints on, so the expected positions come from
    // the metrics of that device and not from fixed numbers.
    PrintGeometry geometry() { return PrintGeometry(printer.printer().printer); }

    // Members are built in this order and destroyed in reverse: the path must exist before the
    // printer that takes it, and the scripted boxes and printer are in place before the window is
    // made and until it is gone.
    QString pdf;
    ScriptedBoxesScope boxes;
    ScriptedPrinterScope printer;
    std::unique_ptr<frmMain> window;
};

TEST_F(PrintingTest, TheSlipPrintsWithEveryFieldInItsColumn)
{
    Fill(Slip());
    PrintWithOk();

    const QStringList pages = PdfLayoutPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // The follow-up boxes are the recipient's own business: "Left Message" and "Forwarded" stay off.
    EXPECT_EQ(SimplifiedLines(pages[0]),
              (QStringList{"Pat Quinn", "DATE: 5/14/96 2:35 PM", "NAME: Dana Ruiz", "OF: Acme Tool Supply",
                           "PHONE: 555-0142", "ACTION: Telephoned", "Please Call", "Urgent",
                           "MESSAGE: Needs the quote before Friday."}));
    // In the layout text too, labels stand in one column and values in another.
    EXPECT_EQ(LayoutColumns(pages[0], {"DATE:", "NAME:", "OF:", "PHONE:", "ACTION:", "MESSAGE:"}).size(), 1u);
    EXPECT_EQ(LayoutColumns(pages[0], {"5/14/96", "Dana", "Acme", "555-0142", "Telephoned", "Please", "Urgent", "Needs"}).size(), 1u);

    // Print columns count from 1 at the margin, so column 9 starts 8 average character widths
    // right of it and column 25 starts 24. The name uses the header font's width, the rest the
    // fields font's.
    const PrintGeometry page = geometry();
    const std::vector<PrintedLine> lines = PrintedLines(PdfWords(pdf), 1);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NEAR(lines[0].words[0].xMin, page.column(7, page.header), 0.5) << "the name";
    for (size_t i : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(lines[i].words[0].text.toStdString());
        EXPECT_NEAR(lines[i].words[0].xMin, page.column(9, page.fields), 0.5);
        EXPECT_NEAR(lines[i].words[1].xMin, page.column(25, page.fields), 0.5);
    }
    EXPECT_NEAR(lines[6].words[0].xMin, page.column(25, page.fields), 0.5) << "Please Call";
    EXPECT_NEAR(lines[7].words[0].xMin, page.column(25, page.fields), 0.5) << "Urgent";
    // An empty line parts the fields; the actions follow one another.
    const double gaps[] = {2, 2, 2, 2, 1, 1, 2};
    for (size_t i = 0; i < std::size(gaps); ++i)
        EXPECT_NEAR(lines[i + 2].baseline - lines[i + 1].baseline, gaps[i] * page.fields.line, 0.1) << "after line " << i + 1;
    EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(pdf)});
}

TEST_F(PrintingTest, ActionAndNoteLinesFollowTheSlip)
{
    const QString wrapped = QStringLiteral(
        "The delivery of the new desks is late again, and the supplier wants someone to call back before noon "
        "so that the van can still come on Thursday.");
    const struct {
        const char *what;
        std::vector<int> ticked;
        QString note;
        QStringList printed;  // the lines from "ACTION:" on
        std::vector<double> gaps;  // in lines, from each of those lines to the next
    } rows[] = {
        {"no action: the label alone, the message right below", {}, QStringLiteral("Call back."),
         {"ACTION:", "MESSAGE: Call back."}, {1}},
        {"the note's own line breaks and empty lines are kept", {1}, QStringLiteral("First line\n\nThird line"),
         {"ACTION: Returned Call", "MESSAGE: First line", "Third line"}, {2, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, a print that failed would leave the previous row's file to be read as its
        // own.
        QFile::remove(pdf);
        Slip slip;
        slip.ticked = row.ticked;
        slip.note = row.note;
        Fill(slip);
        PrintWithOk();
        const QStringList lines = SimplifiedLines(PdfLayoutPages(pdf).value(0));
        // Five lines come before the action: the name, the date and time, the caller, the company
        // and the phone.
        EXPECT_EQ(lines.mid(5), row.printed);
        const std::vector<PrintedLine> printed = PrintedLines(PdfWords(pdf), 1);
        ASSERT_EQ(printed.size(), 5 + row.printed.size());
        // Index 5 is the action line, so the first gap is from there to the message. An empty note
        // line has no words and so no entry of its own; it shows as a distance of 2 between First
        // line and Third line.
        for (size_t i = 0; i < row.gaps.size(); ++i)
            EXPECT_NEAR(printed[6 + i].baseline - printed[5 + i].baseline, row.gaps[i] * geometry().fields.line, 0.1);
    }

    SCOPED_TRACE("a note the box wraps prints in the box's lines");
    QFile::remove(pdf);
    Slip slip;
    slip.note = wrapped;
    Fill(slip);
    // Taken before printing, from the box as it is laid out at the window's present width.
    const QStringList boxLines = VisualLines(static_cast<QPlainTextEdit *>(window->tbMsg[7]));
    // A box wide enough to hold the note in one or two lines would leave too little wrapping to
    // test.
    ASSERT_GE(boxLines.size(), 3);
    PrintWithOk();
    const std::vector<PrintedLine> printed = PrintedLines(PdfWords(pdf), 1);
    ASSERT_EQ(printed.size(), 8u + boxLines.size());
    // The note starts at index 8, after the eight lines of the default slip. Its first line also
    // carries the label, which is cut off before comparing; simplified() drops the blank that a
    // wrapped box line can end with.
    for (qsizetype i = 0; i < boxLines.size(); ++i) {
        const PrintedLine &line = printed[8 + i];
        QString text = line.text();
        if (i == 0)
            text = text.mid(QStringLiteral("MESSAGE: ").size());
        EXPECT_EQ(text, boxLines[i].simplified()) << "note line " << i;
    }
}

TEST_F(PrintingTest, ALongNoteRunsOntoASecondPageWithoutLosingAWord)
{
    QStringList words;
    // Each word has 8 characters and a blank joins them, so n words take 9n - 1: 555 give 4994 and
    // the loop stops at 556 with 5003. The running number makes a lost, doubled or swapped word
    // show up.
    while (words.join(QLatin1Char(' ')).size() < 5000)
        words << QStringLiteral("word%1").arg(words.size() + 1, 4, 10, QLatin1Char('0'));
    // A wide window shows lines longer than a printed line can hold.
    window->resize(1900, 700);
    Slip slip;
    slip.note = words.join(QLatin1Char(' '));
    Fill(slip);
    // Makes sure that the box's first line is really long, so that printing has to break it again
    // to stay within the print width.
    ASSERT_GT(VisualLines(static_cast<QPlainTextEdit *>(window->tbMsg[7])).value(0).size(), 100);
    PrintWithOk();

    const std::vector<PdfWord> printed = PdfWords(pdf);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back().page, 2);
    QStringList noteWords;
    // Labels and the other fields do not start with "word", so what is kept is the note alone, in
    // reading order across the page break.
    for (const PdfWord &word : printed) {
        if (word.text.startsWith(QLatin1String("word")))
            noteWords << word.text;
    }
    EXPECT_EQ(noteWords, words);

    const PrintGeometry page = geometry();
    for (const PdfWord &word : printed)
        EXPECT_LE(word.xMax, page.textEnd() + 0.5) << word.text.toStdString() << " runs past the rule's end";
    // The second page opens straight with note text: no name or label comes before it, and its
    // first word keeps the value column.
    const std::vector<PrintedLine> second = PrintedLines(printed, 2);
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(second[0].words[0].xMin, page.column(25, page.fields), 0.5) << "the note goes on in its column";
}

TEST_F(PrintingTest, TextBeyondAsciiPrintsAsTyped)
{
    Slip slip;
    slip.to = QStringLiteral("Zoë Ångström");
    slip.company = QStringLiteral("Müller & Söhne, Łódź");
    slip.note = QStringLiteral("Grüße — Δέλτα, Жук, 5 € ½ «oui»");
    Fill(slip);
    PrintWithOk();
    // Each text is searched for as one unbroken run, so the note has to be short enough to stay on
    // a single printed line.
    const QString text = PdfLayoutPages(pdf).value(0);
    for (const QString &typed : {slip.to, slip.company, slip.note})
        EXPECT_TRUE(text.contains(typed)) << typed.toStdString();
}

TEST_F(PrintingTest, TheNameIsUnderlinedAndTheRuleRunsOnToNearTheMargin)
{
    // One pixel at 300 dpi is 72 / 300 = 0.24 points, finer than the half point allowed below.
    constexpr int Dpi = 300;
    const PrintGeometry page = geometry();
    const double x1 = page.column(7, page.header);
    const double thinEnd = page.textEnd();
    // A name that ends past where the thin rule would, yet fits on the line.
    QString wide;
    // The thin rule ends 1400 / 20 = 70 points short of the right margin. The name grows until it
    // ends at least 20 points past that end, and the check after the loop makes sure that the last
    // W did not carry it over the margin.
    while (x1 + page.header.advance(wide) < thinEnd + 20)
        wide += QLatin1Char('W');
    ASSERT_LT(x1 + page.header.advance(wide), page.left + page.width);
    const struct {
        const char *what;
        QString to;
        bool thinRule;  // drawn right of the name
    } rows[] = {
        {"a short name", QStringLiteral("Pat Quinn"), true},
        {"a name too wide for the thin rule: it runs back under the name", wide, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(pdf);
        Slip slip;
        slip.to = row.to;
        Fill(slip);
        PrintWithOk();
        const std::vector<PrintedLine> lines = PrintedLines(PdfWords(pdf), 1);
        ASSERT_GE(lines.size(), 2u);
        const QImage image = PdfPageImage(pdf, 1, Dpi);
        ASSERT_FALSE(image.isNull());
        // The search band starts 3 points above the bottom of the name's words, as an underline
        // can lie within their box, and stops at the top of the next line so that its letters are
        // not taken for the rule.
        const RuleExtent rule = MeasureRule(image, Dpi, lines[0].bottom - 3, lines[1].top);
        const double x2 = x1 + page.header.advance(row.to);
        EXPECT_NEAR(rule.thickFrom, x1, 0.5);
        EXPECT_NEAR(rule.thickTo, x2, 0.5);
        // For the wide name the thin part goes from the name's end back to the left, so nothing
        // may be drawn beyond the thick part.
        if (row.thinRule)
            EXPECT_NEAR(rule.thinTo, thinEnd, 0.5);
        else
            EXPECT_LT(rule.thinTo, x2 + 0.5) << "no thin rule right of the name";
    }
}

TEST_F(PrintingTest, TheDialogNamesThePrinterAndPrintsOnlyOnOk)
{
    const QString other = QDir::homePath() + QStringLiteral("/other.pdf");
    // Turns a button member into an action for a dialog that does not exist yet; the button is
    // looked up when the action runs. The member pointer is captured by value because this lambda
    // has returned by then.
    const auto click = [](QPushButton *frmPrintMsg::*button) {
        return [button](frmPrintMsg &dialog) { QTest::mouseClick(dialog.*button, Qt::LeftButton); };
    };
    struct Row {
        const char *what;
        // An empty optional stands for a cancelled printer dialog. Rows that never open it leave
        // the queue empty.
        std::deque<std::optional<QString>> choices;  // answers of the printer dialog
        std::function<void(frmPrintMsg &)> act;
        QString device;                // named once the test acted
        QString printedTo;             // empty: nothing printed
        std::optional<bool> okFocused;  // for a dialog still open
    };
    const Row rows[] = {
        {"OK prints on the current printer", {}, click(&frmPrintMsg::cbOk), pdf, pdf, {}},
        {"Cancel prints nothing", {}, click(&frmPrintMsg::cbCancel), pdf, {}, {}},
        {"Escape prints nothing", {}, [](frmPrintMsg &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, pdf, {}, {}},
        {"another printer chosen: named, focus on OK, printed there on OK", {other}, click(&frmPrintMsg::cbPrinterSetup),
         other, other, true},
        {"the printer dialog cancelled: nothing changes", {std::nullopt}, click(&frmPrintMsg::cbPrinterSetup), pdf, pdf, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(pdf);
        QFile::remove(other);
        ScriptedPrinter &scripted = printer.printer();
        // An earlier row may have switched the shared printer to the other file, so each row
        // starts again from the first one.
        scripted.printer.setOutputFileName(pdf);
        scripted.choices = row.choices;
        Fill(Slip());
        QString shown;
        std::optional<bool> okFocused;
        PrintMessage([&](frmPrintMsg &dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Message"));
            EXPECT_EQ(dialog.lblDevice->toolTip(), pdf);
            // The dialog sits a twelfth of the main window's width and an eighth of its height in
            // from its corner: for a frame of 600 by 480, 50 to the right and 60 down.
            const QRect main = window->frameGeometry();
            EXPECT_EQ(dialog.pos(), main.topLeft() + QPoint(qRound(main.width() / 12.0), qRound(main.height() / 8.0)));
            // Focus starts away from OK, so finding it there afterwards means that choosing a
            // printer moved it.
            dialog.cbCancel->setFocus();
            row.act(dialog);
            shown = dialog.lblDevice->toolTip();
            // A dialog still open after the action, as after the printer setup, must be closed
            // with OK here or the modal call would not end. When the action closed it, okFocused
            // stays empty, which is what those rows expect.
            if (dialog.isVisible()) {
                okFocused = dialog.focusWidget() == dialog.cbOk;
                QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
            }
        });
        EXPECT_EQ(shown, row.device);
        EXPECT_EQ(okFocused, row.okFocused);
        // An empty printedTo equals neither path, so after Cancel or Escape both files must be
        // absent. With another printer chosen, the first file must be absent and the second
        // present.
        EXPECT_EQ(QFile::exists(pdf), row.printedTo == pdf);
        EXPECT_EQ(QFile::exists(other), row.printedTo == other);
    }
}

TEST_F(PrintingTest, APrinterThatCannotBeOpenedIsReported)
{
    const QString nowhere = QDir::homePath() + QStringLiteral("/no such folder/printout.pdf");
    printer.printer().printer.setOutputFileName(nowhere);
    Fill(Slip());
    PrintWithOk();
    // The whole list is compared, so the failure must bring up this one box and no report of a
    // finished printout.
    EXPECT_EQ(boxes.boxes().asked, (std::vector<AskedBox>{{QStringLiteral("Unable to print on ") + nowhere + QStringLiteral("."),
                                                           MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation,
                                                           QStringLiteral("MAPI Ringwell")}}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed";
}

// A file whose path is longer than the print dialog's label: the label cuts it, the box after
// printing says it whole.
QString LongPrintoutPath()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Printouts of the front desk for the whole of the week");
    // mkpath also succeeds when the folder is already there, so more than one test can ask for the
    // path.
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder + QStringLiteral("/Ringwell printout of the messages for Pat Quinn.pdf");
}

TEST_F(PrintingTest, APrintoutIntoAFileSaysWhereItWentAndOpensItOnRequest)
{
    UseOwnDesktop();
    // Registered before anything is printed, so that the answer Yes finds an application for PDF
    // files.
    RegisterHandler(QStringLiteral(TEL_RECORDER), "application/pdf");
    HandlerRecord record;
    const QString file = LongPrintoutPath();
    printer.printer().printer.setOutputFileName(file);
    Fill(Slip());
    // No first: the one start the PDF application sees after Yes is then Yes's alone.
    const struct {
        const char *what;
        int answer;
    } rows[] = {
        {"No: nothing is opened", MsgBoxAnswer::No},
        {"Yes: the desktop's PDF application gets the file", MsgBoxAnswer::Yes},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(file);
        // The list and the answer are set afresh for each row, so each is checked against its own
        // single box.
        boxes.boxes().asked.clear();
        boxes.boxes().answers = {row.answer};
        QString label;
        PrintMessage([&](frmPrintMsg &dialog) {
            label = dialog.lblDevice->text();
            QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
        });
        EXPECT_NE(label, file) << "the dialog's label is too narrow for the path";
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(file)});
    }
    // The application starts on its own, apart from the test, so its record is waited for and not
    // read at once.
    ASSERT_TRUE(record.waitForStarts(1));
    // GIO hands a local file to the application as its path.
    EXPECT_EQ(record.starts(), std::vector<QStringList>{{file}});
}

TEST_F(PrintingTest, APrintoutIntoAFileWithNoApplicationToOpenItSaysSo)
{
    UseOwnDesktop();
    const QString file = LongPrintoutPath();
    printer.printer().printer.setOutputFileName(file);
    Fill(Slip());
    // No application is registered here, so Yes leads to a second box. The one answer is for the
    // question; the box after it has just an OK button.
    boxes.boxes().answers = {MsgBoxAnswer::Yes};
    PrintWithOk();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(boxes.boxes().asked,
              (std::vector<AskedBox>{PrintedToFileBox(file),
                                     {QStringLiteral("The desktop has no application that could open ") + file + QStringLiteral("."),
                                      MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation, QStringLiteral("MAPI Ringwell")}}));
}

TEST(DefaultPrinterTest, WithNoPrinterInstalledTheSlipPrintsIntoAPdfFileOfTheUsers)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    const QString home = QDir::homePath();
    // The order matters: with no Documents folder in the home folder the file goes straight into
    // it, and once the folder exists a newly made service picks that instead. The home folder must
    // therefore start without one.
    EXPECT_EQ(DeviceName(QtPrinterService().currentPrinter()), home + QStringLiteral("/Ringwell printout.pdf"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    const QString file = home + QStringLiteral("/Documents/Ringwell printout.pdf");
    EXPECT_EQ(DeviceName(QtPrinterService().currentPrinter()), file);

    // The program's own printer, not a test's.
    ScriptedBoxesScope boxes;
    frmMain window;
    window.show();
    window.SetSlipText(3, QStringLiteral("Pat Quinn"));
    // Queued before the click for the same reason as in PrintMessage; this test stands outside the
    // fixture and so does it by hand.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<frmPrintMsg *>(QApplication::activeModalWidget()))
            QTest::mouseClick(dialog->cbOk, Qt::LeftButton);
    });
    window.ToolbarButtonClick(QStringLiteral("Print"));
    EXPECT_EQ(SimplifiedLines(PdfLayoutPages(file).value(0)).value(0), QStringLiteral("Pat Quinn"));
    EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(file)});
}

TEST(PlaceOverMainTest, AMinimisedOrMaximisedDialogStaysWhereItIs)
{
    QWidget main;
    main.setGeometry(120, 90, 600, 480);
    // Neither window is shown; the state is just set on the widget. The position (7, 9) is far
    // from the main window's corner at (120, 90), so a dialog moved over it would be noticed.
    for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        QDialog dialog;
        dialog.move(7, 9);
        dialog.setWindowState(state);
        PlaceOverMain(&main, &dialog);
        EXPECT_EQ(dialog.pos(), QPoint(7, 9)) << state;
    }
}

} // namespace
