// The composer on a real post office: a new slip and its defaults, sending it, the type-ahead
// of the recipient box and its list, the keys of the slip, and the look of the ticked boxes.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "mail/mapi/mailerror.h"
#include "phonemsg/notetext.h"
#include "platform/systemformats.h"
#include "qtprint.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "slipfixture.h"

namespace {

// Drives the real main window through composing, filling and sending a slip, and checks the result
// in the window, in Ann's inbox, in the message log and in the caller file. The class below fills
// a slip and reads it back; the tests act through the window's methods, or by keys and clicks
// where the typing itself matters. Message boxes get their answers from a script and are recorded,
// so a test can ask which ones came up, or that none did. Tables of cases run on one window, so a
// row first sets again what it depends on.
const QRegularExpression AmPmTime(QStringLiteral("^(1[0-2]|[1-9]):[0-5][0-9] (AM|PM)$"));

class Composer : public SlipFixture
{
protected:
    // A composed slip to Ann with every field typed in.
    void fillSlip()
    {
        // Composing comes first: it empties the slip, ticks the default actions and gives the date
        // and time, so fields set before it would be lost.
        window->ComposeMessage();
        window->SetSlipText(3, QStringLiteral("Ann Lee"));
        window->SetSlipText(4, QStringLiteral("Dana Ruiz"));
        window->SetSlipText(5, QStringLiteral("Acme Tool Supply"));
        window->SetSlipText(6, QStringLiteral("555-0142"));
        window->SetSlipText(7, QStringLiteral("Needs the quote\r\nbefore Friday."));
    }
    // What the slip holds, field by field and box by box.
    QStringList slipContents() const
    {
        // Eight entries: the texts of boxes 1 to 7, then the numbers of the ticked boxes as one
        // string, such as 025.
        QStringList contents;
        for (int i = 1; i <= 7; ++i)
            contents << window->SlipText(i);
        contents << TickedBoxes(*window);
        return contents;
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // For the one-line boxes only. The cast is unchecked, and box 7, the note, holds several
    // lines, which a QLineEdit cannot.
    QLineEdit *box(int index) const { return static_cast<QLineEdit *>(window->tbMsg[index]); }

    void setRecipients(const QStringList &names)
    {
        window->lstRecipients->clear();
        window->lstRecipients->addItems(names);
    }
};

TEST_F(Composer, ANewSlipStartsWithTheDefaultActionsTheDateAndTheTime)
{
    // A digit ticks the action box of that number and other characters are passed over: "x3 1"
    // ticks 3 and 1, reported in box order as 13. The follow-up boxes 7 and 9 are not ticked on a
    // new slip, so "79" gives none, and a digit given twice counts once.
    const struct {
        const char *defaults;
        const char *ticked;
    } rows[] = {
        {"02", "02"}, {"5", "5"}, {"79", ""}, {"", ""}, {"x3 1", "13"}, {"55", "5"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.defaults);
        SetDefaultActions(QLatin1String(row.defaults));
        window->SetSlipText(4, QStringLiteral("left over"));
        window->ComposeMessage();
        EXPECT_EQ(TickedBoxes(*window), QLatin1String(row.ticked));
        EXPECT_EQ(window->SlipText(4), QString());
        EXPECT_EQ(window->SlipText(1), QDate::currentDate().toString(QStringLiteral("M/d/yy")));
        EXPECT_TRUE(AmPmTime.match(window->SlipText(2)).hasMatch()) << window->SlipText(2).toStdString();
        EXPECT_EQ(focused(), window->tbMsg[3]);
        // An empty identifier marks a slip that is no received message, and the follow-up boxes
        // stay disabled for it.
        EXPECT_TRUE(window->MessageID.isEmpty());
        EXPECT_FALSE(window->chMsg[7]->isEnabled());
    }
    EXPECT_TRUE(scope.boxes().asked.empty());

    // With the international setting the time is the system's long time.
    Settings::shared().SetUseInternational(true);
    window->ComposeMessage();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9] (AM|PM)$"))
                    .match(window->SlipText(2))
                    .hasMatch())
        << window->SlipText(2).toStdString();
}

TEST_F(Composer, TickedBoxesAreBoldAndUrgentHasItsOwnLook)
{
    const QImage normalBorder = window->imglstBorders.picture(1).pixmap(window->imglstBorders.imageSize()).toImage();
    const QImage urgentBorder = window->imglstBorders.picture(2).pixmap(window->imglstBorders.imageSize()).toImage();
    // If the two pictures were alike, the border checks below would prove nothing.
    ASSERT_NE(normalBorder, urgentBorder);
    const auto border = [&] { return window->imgBorder->pixmap().toImage(); };
    QCheckBox *urgent = window->chMsg[5];
    QCheckBox *stoppedBy = window->chMsg[4];
    // Taken from box 4 before the slip is composed, as the measure of the normal look, also for
    // Urgent once it is unticked.
    const qreal normalSize = stoppedBy->font().pointSizeF();
    const QColor normalColour = stoppedBy->palette().color(QPalette::WindowText);

    SetDefaultActions(QStringLiteral("5"));
    window->ComposeMessage();
    EXPECT_TRUE(urgent->font().bold());
    EXPECT_EQ(urgent->font().pointSizeF(), 12);
    EXPECT_EQ(urgent->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));
    EXPECT_EQ(border(), urgentBorder);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(window->chMsg[i]->font().bold(), i == 5) << i;

    ClickBox(*window, 5);
    EXPECT_FALSE(urgent->isChecked());
    EXPECT_FALSE(urgent->font().bold());
    EXPECT_EQ(urgent->font().pointSizeF(), normalSize);
    EXPECT_EQ(urgent->palette().color(QPalette::WindowText), normalColour);
    EXPECT_EQ(border(), normalBorder);

    // All five start unticked, as the defaults held only 5: the first click ticks, the second
    // unticks. Unlike Urgent, they turn bold without growing.
    for (int i : {0, 1, 2, 3, 4}) {
        ClickBox(*window, i);
        EXPECT_TRUE(window->chMsg[i]->isChecked()) << i;
        EXPECT_TRUE(window->chMsg[i]->font().bold()) << i;
        EXPECT_EQ(window->chMsg[i]->font().pointSizeF(), normalSize) << i;
        ClickBox(*window, i);
        EXPECT_FALSE(window->chMsg[i]->font().bold()) << i;
    }
    EXPECT_TRUE(scope.boxes().asked.empty()) << "action boxes save nothing";
}

TEST_F(Composer, EveryTickedCaptionStaysWholeInItsPlace)
{
    // Kept on while the loop ticks the boxes from code: among them are the follow-up boxes, whose
    // ticking by the user saves the message, and there is none here to save.
    window->FillingSlip = true;
    for (int i = 6; i <= 9; ++i)
        window->chMsg[i]->setEnabled(true);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(window->chMsg[i]->text().toStdString());
        QCheckBox *box = window->chMsg[i];
        const QRect place = box->geometry();
        const QFont own = box->font();
        box->setChecked(true);
        EXPECT_TRUE(box->font().bold());
        // sizeHint gives the width the bold caption asks for. The box keeps its geometry, so a
        // caption needing more would be cut off.
        EXPECT_LE(box->sizeHint().width(), box->width()) << "bold needs " << box->sizeHint().width();
        EXPECT_EQ(box->geometry(), place) << "the slip's layout does not move";
        box->setChecked(false);
        EXPECT_LE(box->sizeHint().width(), box->width());
        EXPECT_EQ(box->font(), own) << "unticked, the box has its own font again";
    }
    window->FillingSlip = false;
}

TEST_F(Composer, TheReceiptBoxFollowsLoggingAndTheReceiptSetting)
{
    // Composing ticks the box only when logging and the receipt setting are both on; whether it
    // can be changed depends on logging alone.
    const struct {
        bool logging, receipt;
        bool ticked, enabled;
    } rows[] = {
        {true, true, true, true}, {true, false, false, true}, {false, true, false, false}, {false, false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "logging " << row.logging << ", receipt " << row.receipt);
        Settings::shared().SetMessageLogEnabled(row.logging);
        Settings::shared().SetReturnReceipt(row.receipt);
        // Set to the opposite of what is expected, so that the check passes only if composing sets
        // the state itself.
        window->chkReturnReceipt->setEnabled(!row.enabled);
        window->ComposeMessage();
        EXPECT_EQ(window->chkReturnReceipt->isChecked(), row.ticked);
        EXPECT_EQ(window->chkReturnReceipt->isEnabled(), row.enabled);
    }
}

TEST_F(Composer, CallerSearchIsArmedOnlyForANewSlipWithCallerSearchOn)
{
    callersIn({{QStringLiteral("Dana Ruiz"), QStringLiteral("Acme Tool Supply"), QStringLiteral("555-0142")}});
    CloseCallerDatabase();
    // Empties caller and company first, so that a company found there afterwards can come only
    // from a new search.
    const auto typeCaller = [this](const QString &text) {
        box(4)->clear();
        box(5)->clear();
        QTest::keyClicks(box(4), text);
    };

    // Off: nothing opened, nothing searched.
    Settings::shared().SetCallerEnabled(false);
    window->ComposeMessage();
    EXPECT_FALSE(window->CallerSearchArmed);
    typeCaller(QStringLiteral("Dana"));
    EXPECT_EQ(window->SlipText(5), QString());
    EXPECT_FALSE(CallerDbOpen());

    // On with the file closed: opened, and the type-ahead fills from the third character on.
    Settings::shared().SetCallerEnabled(true);
    window->ComposeMessage();
    EXPECT_TRUE(CallerDbOpen());
    EXPECT_TRUE(window->CallerSearchArmed);
    typeCaller(QStringLiteral("Da"));
    EXPECT_EQ(window->SlipText(5), QString());
    // The third character starts the search: "Dan" finds Dana Ruiz, the six characters not typed
    // are selected, and company and phone are filled from the record.
    QTest::keyClicks(box(4), QStringLiteral("n"));
    EXPECT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz"));
    EXPECT_EQ(box(4)->selectedText(), QStringLiteral("a Ruiz"));
    EXPECT_EQ(window->SlipText(5), QStringLiteral("Acme Tool Supply"));
    EXPECT_EQ(window->SlipText(6), QStringLiteral("555-0142"));

    // On with the file open: not opened again, so a file whose name has gone since goes on
    // serving the search without a word.
    ASSERT_TRUE(QFile::rename(callerFile(), callerFile() + QStringLiteral(".moved")));
    window->ComposeMessage();
    EXPECT_TRUE(scope.boxes().asked.empty());
    EXPECT_TRUE(window->CallerSearchArmed);
    typeCaller(QStringLiteral("Dan"));
    EXPECT_EQ(window->SlipText(5), QStringLiteral("Acme Tool Supply"));
    ASSERT_TRUE(QFile::rename(callerFile() + QStringLiteral(".moved"), callerFile()));

    // A slip not started as a new one searches nothing.
    window->ClearMessage();
    typeCaller(QStringLiteral("Dana"));
    EXPECT_EQ(window->SlipText(5), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Composer, ACallerFileOpenedForANewSlipIsOpenedUnderTheHourglassAndArmedEvenIfItFails)
{
    Settings::shared().SetCallerMDB(callerFile());
    Settings::shared().SetCallerEnabled(true);
    std::optional<Qt::CursorShape> cursor;
    // Runs while the message box is up, the one moment at which the cursor during opening can be
    // seen. An empty value means no override cursor was set.
    scope.boxes().whileShown = [&] {
        const QCursor *shown = QApplication::overrideCursor();
        cursor = shown ? std::optional(shown->shape()) : std::nullopt;
    };
    scope.boxes().answers = {MsgBoxAnswer::No};  // the file is missing: not made
    window->ComposeMessage();
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0].text, QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?"));
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(CallerDbOpen());
    // Arming follows from the setting and the new slip, not from the success of the opening.
    EXPECT_TRUE(window->CallerSearchArmed);
}

TEST_F(Composer, SendingDeliversTheSlipAndLeavesItEmpty)
{
    logInto();
    Settings::shared().SetReturnReceipt(true);
    fillSlip();
    ClickBox(*window, 5);
    PhoneMessage expected;
    // Date and time are copied before sending, as sending empties the slip.
    expected.date = window->SlipText(1);
    expected.time = window->SlipText(2);
    expected.to = QStringLiteral("Ann Lee");
    expected.caller = QStringLiteral("Dana Ruiz");
    expected.company = QStringLiteral("Acme Tool Supply");
    expected.phone = QStringLiteral("555-0142");
    expected.note = QStringLiteral("Needs the quote\r\nbefore Friday.");
    expected.actions.set(0).set(2).set(5);
    expected.receiptRequested = true;
    expected.logId = QStringLiteral("1");  // the record the log made for it

    ClickButton(*window, QStringLiteral("Send"));
    EXPECT_TRUE(scope.boxes().asked.empty());
    EXPECT_EQ(logged(), QStringList({"1|Dana Ruiz|Ann Lee"}));
    const auto inbox = annsInbox();
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox[0].first, QStringLiteral("PHONE: ! Dana Ruiz\t555-0142"));
    EXPECT_EQ(inbox[0].second, BuildNoteText(expected));
    EXPECT_EQ(slipContents(), QStringList({"", "", "", "", "", "", "", ""})) << "no defaults until the next compose";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Logging off: not logged, identifier 0.
    Settings::shared().SetMessageLogEnabled(false);
    fillSlip();
    window->SendSlip();
    EXPECT_EQ(logged(), QStringList({"1|Dana Ruiz|Ann Lee"}));
    // value(1) gives an empty pair when no second message came, so the check fails instead of
    // reading past the end.
    EXPECT_TRUE(annsInbox().value(1).second.endsWith(QStringLiteral("\r\n[[0|00]]")));
}

TEST_F(Composer, SendingFillsAnEmptyDateAndTimeBeforeBuildingTheNote)
{
    // Composing then gives a time with seconds, so a time without them shows that sending filled
    // it in.
    Settings::shared().SetUseInternational(true);
    // Blanks count as empty and are filled in. Other text is left alone and not checked to be a
    // date or a time: "tomorrow" and "noon" arrive as they stand.
    const struct {
        const char *shows;
        QString date, time;
        bool filled;
    } rows[] = {
        {"empty", QString(), QString(), true},
        {"blanks only", QStringLiteral("  "), QStringLiteral(" "), true},
        {"as typed", QStringLiteral("tomorrow"), QStringLiteral("noon"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        fillSlip();
        window->SetSlipText(1, row.date);
        window->SetSlipText(2, row.time);
        window->SendSlip();
        const PhoneMessage sent = ParseNoteText(annsInbox().last().second).message;
        if (row.filled) {
            EXPECT_EQ(sent.date, ShortDateText(QDate::currentDate()));
            EXPECT_TRUE(AmPmTime.match(sent.time).hasMatch()) << "h:mm AM/PM whatever the international setting";
        } else {
            EXPECT_EQ(sent.date, row.date);
            EXPECT_EQ(sent.time, row.time);
        }
    }
}

TEST_F(Composer, TheRecipientCheckAndFailuresKeepTheSlip)
{
    // Each row spoils the sending in one way, by its recipient or through arrange, and lists the
    // message boxes that must follow. Only a wholly empty recipient is caught by the window's own
    // check, which moves the focus to the To box. Three blanks pass it and fail later, and one
    // unknown name among several stops the whole message, Ann's copy too. Cancelling in the mail
    // system brings no box.
    const struct {
        const char *shows;
        QString to;
        std::function<void()> arrange;
        std::vector<AskedBox> boxes;  // a text ending in "..." is a beginning
        bool focusOnTo;
    } rows[] = {
        {"no recipient", QString(), [] {},
         {{QStringLiteral("You must enter the name of the person to send this message to."), 0, QStringLiteral("MAPI Ringwell")}},
         true},
        {"blanks pass the check and are handed on unchanged", QStringLiteral("   "), [] {},
         {{QStringLiteral("Error Sending Message\r\n\r\n..."), 48, QStringLiteral("MAPI Ringwell")}}, false},
        {"a name the address book does not know", QStringLiteral("Ann Lee; Nobody Here"), [] {},
         {{QStringLiteral("Error Sending Message\r\n\r\n..."), 48, QStringLiteral("MAPI Ringwell")}}, false},
        {"a setting that cannot be read: the step and the error number",
         QStringLiteral("Ann Lee"), [] { SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("maybe")); },
         {{QStringLiteral("Error Sending Message.   Error Occurred While Getting Text of Message.  13"), 0, QStringLiteral("MAPI Ringwell")}},
         false},
        {"the user cancelled the send in the mail system", QStringLiteral("Ann Lee"),
         [] { RecordedMail::record().sendFails = MailErrorNumber::CancelledDuringSend; }, {}, false},
    };
    logInto();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        RecordedMail::record().sendFails.reset();
        // Undoes the unreadable value a row has stored. It comes before fillSlip, because
        // composing reads the same setting for the receipt box.
        Settings::shared().SetMessageLogEnabled(false);
        fillSlip();
        window->SetSlipText(3, row.to);
        // Run after composing, so that the trouble meets the sending and not the filling of the
        // slip.
        row.arrange();
        // The focus starts in the note, so finding it in the To box afterwards shows that sending
        // moved it.
        window->tbMsg[7]->setFocus();
        const QStringList before = slipContents();
        window->SendSlip();
        ASSERT_EQ(scope.boxes().asked.size(), row.boxes.size());
        for (size_t i = 0; i < row.boxes.size(); ++i) {
            const AskedBox &asked = scope.boxes().asked[i];
            const AskedBox &expected = row.boxes[i];
            // The dots are taken off before comparing. They still count in expected.text.size(),
            // so at least four more characters must follow the beginning.
            if (expected.text.endsWith(QStringLiteral("...")))
                EXPECT_TRUE(asked.text.startsWith(expected.text.chopped(3)) && asked.text.size() > expected.text.size())
                    << asked.text.toStdString();
            else
                EXPECT_EQ(asked.text, expected.text);
            EXPECT_EQ(asked.style, expected.style);
            EXPECT_EQ(asked.title, expected.title);
        }
        EXPECT_EQ(slipContents(), before);
        EXPECT_EQ(focused() == window->tbMsg[3], row.focusOnTo);
        EXPECT_TRUE(annsInbox().isEmpty());
        EXPECT_TRUE(logged().isEmpty()) << "nothing logged";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Composer, ATrimmedRecipientIsSentToButTheSlipKeepsItsText)
{
    fillSlip();
    window->SetSlipText(3, QStringLiteral(" ann "));
    window->SendSlip();
    const auto inbox = annsInbox();
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(ParseNoteText(inbox[0].second).message.to, QStringLiteral(" ann "));
}

TEST_F(Composer, TheCallerIsSavedOnlyWhenEditedNotForwardedAndTheFileIsOpen)
{
    // A caller is saved only with all three: not a forward, edited, and the file open; of these
    // rows only the first has them. The slip is emptied after a send that is not a forward,
    // whether or not the caller was saved.
    const struct {
        bool forwarding, edited, open;
        bool saved, cleared;
    } rows[] = {
        {false, true, true, true, true},   {false, false, true, false, true}, {false, true, false, false, true},
        {true, true, true, false, false},
    };
    callersIn({});
    QStringList saved;
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "forwarding " << row.forwarding << ", edited " << row.edited << ", open " << row.open);
        fillSlip();
        // Numbered by the messages already delivered, so each row sends a name of its own: Caller
        // 1 to Caller 4.
        const QString caller = QStringLiteral("Caller %1").arg(int(annsInbox().size()) + 1);
        window->SetSlipText(4, caller);
        // Set after the fields, because changing company or phone marks the caller edited and
        // would overrule the row.
        window->CallerEdited = row.edited;
        if (row.open)
            ASSERT_TRUE(CallerDbOpen()) << "composing opened it";
        else
            CloseCallerDatabase();
        // Switched on only for the send, so that the next row's slip is filled as an ordinary one.
        window->Forwarding = row.forwarding;
        window->SendSlip();
        window->Forwarding = false;
        if (row.saved)
            saved << caller;
        QStringList stored;
        for (const StoredCaller &found : callers())
            stored << found.name;
        // Both lists carry over from row to row: they hold Caller 1 after the first row and still
        // only that after the last.
        EXPECT_EQ(stored, saved);
        EXPECT_EQ(window->SlipText(4).isEmpty(), row.cleared) << "a forward keeps the slip";
    }
    EXPECT_EQ(annsInbox().size(), int(std::size(rows)));
}

TEST_F(Composer, CompanyAndPhoneChangesMarkTheCallerEdited)
{
    window->ComposeMessage();
    for (int index : {5, 6}) {
        window->CallerEdited = false;
        QTest::keyClicks(box(index), QStringLiteral("x"));
        EXPECT_TRUE(window->CallerEdited) << index;
    }
    window->CallerEdited = false;
    // A single character is too short for the caller search, so nothing is filled in that could
    // change company or phone.
    QTest::keyClicks(box(4), QStringLiteral("x"));
    EXPECT_FALSE(window->CallerEdited);
}

TEST_F(Composer, SavingWithoutAReceivedMessageSaysSo)
{
    window->ComposeMessage();
    ClickButton(*window, QStringLiteral("Save"));
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Select a Message to Save"), 48, QStringLiteral("MAPI Ringwell")}));
}

TEST_F(Composer, TheRecipientBoxCompletesFromTheList)
{
    setRecipients({QStringLiteral("Bob Roe"), QStringLiteral("Anne Lee"), QStringLiteral("ann marsh"), QStringLiteral("Ann Lee")});
    QLineEdit *to = box(3);
    const struct {
        const char *typed;
        const char *text;
        const char *selected;
    } rows[] = {
        {"Ann", "Anne Lee", "e Lee"},          // the first entry that begins with it, from the top
        {"Anne", "Anne Lee", " Lee"},
        {"ANN M", "ann marsh", "arsh"},         // letter case aside
        {"Ann L", "Ann Lee", "ee"},
        {"Anne Lee", "Anne Lee", ""},
        {"Carol", "Carol", ""},                // no entry: as typed
        {"Anne Lee;", "Anne Lee;", ""},
        {"Anne Lee", "Anne Lee", ""},           // the blank typed between the names stays
    };
    // The text goes in key by key, and the completion runs after each key; the next key replaces
    // the selected rest. With "ANN M" the first three letters bring up Anne Lee, the keys after
    // them lead on to ann marsh, and the entry's own spelling replaces what was typed.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        to->clear();
        to->setFocus();
        QTest::keyClicks(to, QString::fromUtf8(row.typed));
        EXPECT_EQ(to->text(), QLatin1String(row.text));
        EXPECT_EQ(to->selectedText(), QLatin1String(row.selected));
    }

    // Typing on replaces the completion.
    to->clear();
    // The box then reads Anne Lee with "e Lee" selected; the e and the blank typed next replace
    // that, and the completion selects only Lee.
    QTest::keyClicks(to, QStringLiteral("Ann"));
    QTest::keyClicks(to, QStringLiteral("e "));
    EXPECT_EQ(to->text(), QStringLiteral("Anne Lee"));
    EXPECT_EQ(to->selectedText(), QStringLiteral("Lee"));
    EXPECT_EQ(window->lstRecipients->currentItem()->text(), QStringLiteral("Anne Lee"));

    // Blanks around what was typed: the completion starts after as many characters as the
    // trimmed text has.
    window->SetSlipText(3, QStringLiteral(" Bo"));
    EXPECT_EQ(to->text(), QStringLiteral("Bob Roe"));
    EXPECT_EQ(to->selectedText(), QStringLiteral("b Roe"));

    // A forward sends to exactly what was typed.
    window->Forwarding = true;
    window->SetSlipText(3, QStringLiteral("Ann"));
    EXPECT_EQ(to->text(), QStringLiteral("Ann"));
}

TEST_F(Composer, BackspaceInTheRecipientBoxDropsTheCompletion)
{
    setRecipients({QStringLiteral("Anne Lee"), QStringLiteral("Bob Roe")});
    QLineEdit *to = box(3);
    to->setFocus();
    QTest::keyClicks(to, QStringLiteral("Ann"));
    ASSERT_EQ(to->selectedText(), QStringLiteral("e Lee"));
    // The text becomes what stood before the selection less its last character, and the
    // type-ahead completes that again.
    QTest::keyClick(to, Qt::Key_Backspace);
    // "Ann" less one letter is "An", which Anne Lee completes again; the selection is one
    // character longer than before.
    EXPECT_EQ(to->text(), QStringLiteral("Anne Lee"));
    EXPECT_EQ(to->selectedText(), QStringLiteral("ne Lee"));

    // A selection from the first character: the key acts as usual.
    to->selectAll();
    QTest::keyClick(to, Qt::Key_Backspace);
    EXPECT_EQ(to->text(), QString());
    to->setText(QStringLiteral("Carol"));
    QTest::keyClick(to, Qt::Key_Backspace);
    EXPECT_EQ(to->text(), QStringLiteral("Caro"));
}

TEST_F(Composer, BackspaceInTheCallerBox)
{
    // selectFrom is the number of characters before the selection. From 3 the key cuts the name to
    // two characters, too few for the search, and empties company and phone only if the caller
    // file had filled them. From 5 the characters before it, less one, leave "Dana", which is
    // completed again with " Ruiz" selected. From 2 the selection is deleted as in any text box,
    // leaving "Da".
    const struct {
        const char *shows;
        const char *name;  // typed; "Dana Ruiz" is the caller file's, and fills the slip
        int selectFrom;
        const char *caller;
        const char *selected;
        int caret;
        bool companyKept;
    } rows[] = {
        {"P = 3 after a fill: two characters, caret at the end, company and phone emptied", "Dana Ruiz", 3, "Da", "", 2, false},
        {"P = 3 typed by hand: company and phone stay", "Dora Kimm", 3, "Do", "", 2, true},
        {"P = 5: the key is swallowed, the first four are completed again", "Dana Ruiz", 5, "Dana Ruiz", " Ruiz", 4, true},
        {"P = 2: the key acts as usual", "Dana Ruiz", 2, "Da", "", 2, true},
    };
    callersIn({{QStringLiteral("Dana Ruiz"), QStringLiteral("Acme"), QStringLiteral("555-0142")}});
    window->ComposeMessage();
    QLineEdit *caller = box(4);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        const QString name = QLatin1String(row.name);
        caller->clear();
        // The first three characters, as typed, then the rest: a name the file holds is filled.
        QTest::keyClicks(caller, name.left(3));
        caller->setText(name);
        // Written in every row, so that a name the file does not hold also has a company and a
        // phone to keep or lose.
        window->SetSlipText(5, QStringLiteral("Acme"));
        window->SetSlipText(6, QStringLiteral("555-0142"));
        caller->setSelection(row.selectFrom, int(name.size()) - row.selectFrom);
        QTest::keyClick(caller, Qt::Key_Backspace);
        EXPECT_EQ(caller->text(), QLatin1String(row.caller));
        EXPECT_EQ(caller->selectedText(), QLatin1String(row.selected));
        // Qt gives -1 as the start when nothing is selected; the caret's own position is checked
        // then.
        EXPECT_EQ(caller->selectionStart() == -1 ? caller->cursorPosition() : caller->selectionStart(), row.caret);
        EXPECT_EQ(window->SlipText(5), row.companyKept ? QStringLiteral("Acme") : QString());
        EXPECT_EQ(window->SlipText(6), row.companyKept ? QStringLiteral("555-0142") : QString());
    }
}

TEST_F(Composer, EnterMovesToTheNextBoxAndStartsALineInTheNote)
{
    window->ComposeMessage();
    for (int i = 1; i <= 6; ++i) {
        window->tbMsg[i]->setFocus();
        const QString before = window->SlipText(i);
        // Odd boxes get the Return key and even ones the Enter key of the number pad, so both are
        // tried.
        QTest::keyClick(window->tbMsg[i], i % 2 ? Qt::Key_Return : Qt::Key_Enter, i % 2 ? Qt::NoModifier : Qt::KeypadModifier);
        EXPECT_EQ(focused(), window->tbMsg[i + 1]) << i;
        EXPECT_EQ(window->SlipText(i), before) << i;
    }
    QTest::keyClicks(window->tbMsg[7], QStringLiteral("one"));
    QTest::keyClick(window->tbMsg[7], Qt::Key_Return);
    QTest::keyClicks(window->tbMsg[7], QStringLiteral("two"));
    EXPECT_EQ(window->SlipText(7), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(focused(), window->tbMsg[7]);
}

TEST_F(Composer, TheRecipientListDropsDownAndTakesAnEntry)
{
    setRecipients({QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe"), QStringLiteral("Cy Wong")});
    QListWidget *list = window->lstRecipients;
    window->ComposeMessage();
    // No entry begins with Pat, so the type-ahead leaves it alone and it serves as the mark that
    // nothing was taken yet.
    window->SetSlipText(3, QStringLiteral("Pat"));

    // The arrow button opens it; keys that move the selection only move it.
    window->LastListKey = 65;
    ClickArrow(*window);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(focused(), list);
    EXPECT_EQ(window->LastListKey, 0);
    list->setCurrentRow(0);
    // From row 0 the keys go to rows 1, 2, 1, 2 and 0: C jumps to Cy Wong by its first letter.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_C, Qt::Key_Home}) {
        QTest::keyClick(list, key);
        EXPECT_TRUE(list->isVisible()) << key;
        EXPECT_EQ(window->SlipText(3), QStringLiteral("Pat")) << key;
    }
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Bob Roe"));
    EXPECT_EQ(focused(), window->tbMsg[3]);
    EXPECT_FALSE(list->isVisible()) << "hidden when it loses the focus";

    // Down-arrow in the To box opens it too; Space takes, Escape only closes.
    QTest::keyClick(window->tbMsg[3], Qt::Key_Down);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(focused(), list);
    // One step down from Bob Roe, the entry taken before, to Cy Wong: opening the list again does
    // not start it from the top.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Cy Wong"));
    QTest::keyClick(window->tbMsg[3], Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Cy Wong"));
    EXPECT_EQ(focused(), window->tbMsg[3]);

    // A click with the mouse takes the entry clicked.
    QTest::keyClick(window->tbMsg[3], Qt::Key_Down);
    // visualItemRect gives a place in the viewport, so the click has to go to the viewport and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(list->isVisible());

    // Focus elsewhere closes it and takes nothing.
    QTest::keyClick(window->tbMsg[3], Qt::Key_Down);
    window->tbMsg[4]->setFocus();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

} // namespace
