// The viewer on a real post office: a received message on the slip, its receipt, the first
// opening, what cannot be opened, note texts from outside that are not what the program
// writes, and deleting and saving a message that is no longer there.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "mail/mapi/mailerror.h"
#include "mainwin/statuspanels.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"
#include "settings/settings.h"
#include "slipfixture.h"

namespace {

// A tab parts the name from the number. The urgent form differs only by the "! " before the name,
// which is enough for a lookup by subject to tell the two messages apart.
const QString Subject = QStringLiteral("PHONE: Dana Ruiz\t555-0142");
const QString UrgentSubject = QStringLiteral("PHONE: ! Dana Ruiz\t555-0142");

// Boxes 0 and 2 are ticked, both outside the follow-up boxes 6 to 9, so a test can add those
// itself. No receipt is asked for, so the built text ends in the trailer [[57|00]], which the
// receipt test replaces with flags of its own.
PhoneMessage Example()
{
    PhoneMessage m;
    m.date = QStringLiteral("5/14/96");
    m.time = QStringLiteral("2:35 PM");
    m.to = QStringLiteral("Bob Roe");
    m.caller = QStringLiteral("Dana Ruiz");
    m.company = QStringLiteral("Acme Tool Supply");
    m.phone = QStringLiteral("555-0142");
    m.note = QStringLiteral("Needs the quote\r\nbefore Friday.");
    m.actions.set(0).set(2);
    m.logId = QStringLiteral("57");
    return m;
}

// Field by field, naming a field that differs by its size and beginning: some are a megabyte.
void ExpectSameFields(const PhoneMessage &actual, const PhoneMessage &expected, const char *what)
{
    // Pointers to members let one loop compare the text fields. The receipt fields are not in the
    // table and are not compared; the ticked boxes follow after the loop.
    const std::pair<const char *, QString PhoneMessage::*> fields[] = {
        {"date", &PhoneMessage::date},       {"time", &PhoneMessage::time},   {"to", &PhoneMessage::to},
        {"caller", &PhoneMessage::caller},   {"company", &PhoneMessage::company}, {"phone", &PhoneMessage::phone},
        {"note", &PhoneMessage::note},       {"logId", &PhoneMessage::logId},
    };
    for (const auto &[name, field] : fields) {
        const QString &a = actual.*field;
        const QString &b = expected.*field;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values in full. The
        // message gives the size and at most the first 60 characters of each.
        EXPECT_TRUE(a == b) << what << ": " << name << " has " << a.size() << " characters \"" << a.left(60).toStdString()
                            << "\", not " << b.size() << " \"" << b.left(60).toStdString() << '"';
    }
    EXPECT_EQ(actual.actions, expected.actions) << what;
}

class Viewer : public SlipFixture
{
protected:
    // Ann sends the note text; the program fetches it; gives its list entry.
    QTreeWidgetItem *receive(const QString &noteText, const QString &subject = Subject)
    {
        send(subject, noteText);
        window->FetchPhoneMessages(true, std::nullopt);
        // The entry is looked up by the subject's identifier, so a case that sends the same
        // subject again should first remove the message of the case before, as emptyInbox does.
        return window->lvMsgs->ItemByKey(idOf(subject));
    }
    // Goes through a click on the list, as a person would, and not through the window's own
    // opening method.
    void open(QTreeWidgetItem *item) { ClickItem(*window, item); }
    // What the slip shows as a phone message.
    PhoneMessage shown() const
    {
        PhoneMessage m;
        m.date = window->SlipText(1);
        m.time = window->SlipText(2);
        m.to = window->SlipText(3);
        m.caller = window->SlipText(4);
        m.company = window->SlipText(5);
        m.phone = window->SlipText(6);
        m.note = window->SlipText(7);
        for (int i = 0; i < 10; ++i)
            m.actions[i] = window->chMsg[i]->isChecked();
        m.receiptRequested = window->chkReturnReceipt->isChecked();
        // The status and the log number are not read from visible text: they are kept in the tags
        // of the status label and of box 1, the date.
        m.receiptStatus = frmMain::Tag(window->lblReceiptStatus);
        m.logId = frmMain::Tag(window->tbMsg[1]);
        return m;
    }
    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }
    // Deletes every phone message in Bob's store, and starts the next case on a new slip.
    void emptyInbox()
    {
        // The messages go through Bob's other session, so the window learns of the deletion only
        // from the fetch at the end.
        MapiMessages &set = bobElsewhere().messages;
        while (set.MsgCount() > 0) {
            // The first message is deleted each time round. The ones behind it move up, so no
            // index has to be adjusted, and the loop ends when the count reaches 0.
            set.SetMsgIndex(0);
            set.Delete();
        }
        window->ClearMessage();
        window->FetchPhoneMessages(true, std::nullopt);
    }
};

TEST_F(Viewer, OpeningFillsTheSlipFromTheNoteText)
{
    PhoneMessage sent = Example();
    // Together with the example's 0 and 2 the ticked boxes are 0, 1, 2, 6 and 9, so both the
    // ordinary and the follow-up boxes are filled.
    sent.actions.set(1).set(6).set(9);
    open(receive(BuildNoteText(sent)));
    // Compares the whole message, the receipt fields and the log number included, unlike
    // ExpectSameFields.
    EXPECT_EQ(shown(), sent);
    EXPECT_EQ(window->laBy->text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(window->MessageID, idOf(Subject));
    for (int i = 6; i <= 9; ++i)
        EXPECT_TRUE(window->chMsg[i]->isEnabled()) << i;
    EXPECT_TRUE(window->cbForward->isEnabled());
    EXPECT_TRUE(window->cmdIgnore->isHidden());
    EXPECT_FALSE(window->CallerSearchArmed);
    EXPECT_TRUE(scope.boxes().asked.empty()) << "filling the follow-up boxes saves nothing";
    // Reading the store again shows that opening left the text as it was sent.
    EXPECT_EQ(stored(), BuildNoteText(sent));

    // A text without an index list: no box ticked, the follow-up boxes usable all the same.
    window->ClearMessage();
    // This text has neither an ACTION line nor a trailer in double brackets, and its subject
    // differs so that its own entry is found.
    ClickItem(*window, receive(QStringLiteral("NAME:\t\tPat Quinn\r\nMESSAGE:\tcall"), QStringLiteral("PHONE: Pat Quinn\t1")));
    EXPECT_EQ(TickedBoxes(*window), QString());
    EXPECT_EQ(window->SlipText(4), QStringLiteral("Pat Quinn"));
    EXPECT_TRUE(window->chMsg[7]->isEnabled());
}

TEST_F(Viewer, TheFirstOpeningMarksTheEntryReadLogsItAndCountsIt)
{
    // Opening adds 2 to the icon number in both rows: 2 becomes 4 for an urgent message, 1 becomes
    // 3 for another.
    const struct {
        const char *shows;
        QString subject;
        int unreadIcon, readIcon;
    } rows[] = {
        {"urgent", UrgentSubject, 2, 4},
        {"not urgent", Subject, 1, 3},
    };
    logInto();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        // The log is not emptied between the rows, so entries are counted from here.
        const qsizetype before = logged().size();
        QTreeWidgetItem *item = receive(BuildNoteText(Example()), row.subject);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(window->lvMsgs->Icon(item), row.unreadIcon);
        EXPECT_EQ(pendingPanel(), QStringLiteral("1 Pending Messages, 1 Unread"));
        open(item);
        EXPECT_EQ(window->lvMsgs->Icon(item), row.readIcon);
        // An assertion, since last() on an empty log must not be reached. Only the end of the
        // record is compared: the caller, then the recipient.
        ASSERT_EQ(logged().size(), before + 1);
        EXPECT_TRUE(logged().last().endsWith(QStringLiteral("|Dana Ruiz|Bob Roe"))) << logged().last().toStdString();
        EXPECT_EQ(pendingPanel(), QStringLiteral("1 Pending Messages, 0 Unread"));
        open(item);
        EXPECT_EQ(window->lvMsgs->Icon(item), row.readIcon);
        EXPECT_EQ(logged().size(), before + 1) << "opened again: not logged again";
        // Takes the entry out of the collection and draws the list again, so that the next row can
        // expect "1 Pending Messages" once more.
        Messages::shared().Remove(idOf(row.subject));
        window->ShowPendingList();
    }
}

TEST_F(Viewer, TheReturnReceiptIsShownAndSentWhenOwed)
{
    // In flags the first digit says whether a receipt is asked for, the second what became of it:
    // 0 not sent, 1 sent, 2 to be ignored. Only "10" owes a receipt; when the sending works, the
    // stored trailer turns from [[57|10]] into [[57|11]].
    const struct {
        const char *shows;
        QString flags;
        bool sendWorks;
        bool requested;
        const char *caption;
        const char *tag;
        int receipts;         // sent to Ann by the opening
        QString storedFlags;  // after the opening
    } rows[] = {
        {"none asked", QStringLiteral("00"), true, false, "", "0", 0, QStringLiteral("00")},
        {"owed and sent: the trailer records it", QStringLiteral("10"), true, true, "(Received)", "1", 1, QStringLiteral("11")},
        {"owed and not sent: tried again next time", QStringLiteral("10"), false, true, "(Not Received)", "0", 0,
         QStringLiteral("10")},
        {"sent before", QStringLiteral("11"), true, true, "(Received)", "1", 0, QStringLiteral("11")},
        {"to be ignored", QStringLiteral("12"), true, true, "(Ignore)", "2", 0, QStringLiteral("12")},
    };
    logInto();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        const qsizetype receiptsBefore = annsReceipts().size();
        const qsizetype loggedBefore = logged().size();
        QString text = BuildNoteText(Example());
        // The flags are written straight into the built text, which gives states that the example
        // message does not have.
        text.replace(QStringLiteral("[[57|00]]"), QStringLiteral("[[57|") + row.flags + QStringLiteral("]]"));
        QTreeWidgetItem *item = receive(text);
        // Set after the message has arrived, so that it is the receipt that fails and not Ann's
        // own message.
        if (!row.sendWorks)
            RecordedMail::record().sendFails = MailErrorNumber::Failure;
        open(item);
        // Lifted right after the opening, so that the second opening below can send the receipt
        // that is still owed.
        RecordedMail::record().sendFails.reset();
        EXPECT_EQ(annsReceipts().size(), receiptsBefore + row.receipts);
        if (row.receipts) {
            EXPECT_EQ(annsReceipts().last(), QStringLiteral("57")) << "the receipt names the sender's log record";
        }
        // Holds for the failing row too: an unsent receipt does not keep the opening out of the
        // log.
        EXPECT_EQ(logged().size(), loggedBefore + 1) << "the first opening is logged";
        EXPECT_EQ(window->chkReturnReceipt->isChecked(), row.requested);
        EXPECT_EQ(window->lblReceiptStatus->text(), QLatin1String(row.caption));
        EXPECT_EQ(frmMain::Tag(window->lblReceiptStatus), QLatin1String(row.tag));
        EXPECT_TRUE(stored().endsWith(QStringLiteral("[[57|") + row.storedFlags + QStringLiteral("]]")));
        if (row.sendWorks) {
            EXPECT_TRUE(scope.boxes().asked.empty());
        } else {
            ASSERT_EQ(scope.boxes().asked.size(), 1u);
            EXPECT_TRUE(scope.boxes().asked[0].text.startsWith(QStringLiteral("Error Sending Return Receipt Message\r\n\r\n")))
                << scope.boxes().asked[0].text.toStdString();
        }

        // The next opening sends only what is still owed.
        const qsizetype receiptsNow = annsReceipts().size();
        ClickItem(*window, window->lvMsgs->topLevelItem(0));
        // Of the five rows only the failed one is still at "10", so it alone gains a receipt here.
        // The row that went from "10" to "11" must not send a second one.
        EXPECT_EQ(annsReceipts().size(), receiptsNow + (row.storedFlags == QLatin1String("10") ? 1 : 0));
        emptyInbox();
    }
}

TEST_F(Viewer, AFollowUpBoxSavesAtOnceButNotWhileTheSlipIsFilled)
{
    open(receive(BuildNoteText(Example())));
    PhoneMessage expected = Example();
    // The slip and the selection follow the message from save to save, whatever identifier the
    // mail store gives it.
    for (int box : {8, 6, 9, 6}) {
        SCOPED_TRACE(box);
        ClickBox(*window, box);
        expected.actions.flip(box);
        // The full text is compared after each click, so a save that disturbed another field would
        // show up here.
        EXPECT_EQ(stored(), BuildNoteText(expected));
        // Both identifiers are read anew in each round. Were the slip to keep an outdated one, the
        // next click would have no message to save to.
        EXPECT_EQ(window->MessageID, idOf(Subject));
        EXPECT_EQ(window->GetSelectedMsgKey(), window->MessageID);
        EXPECT_EQ(window->chMsg[box]->font().bold(), expected.actions[box]);
    }
    EXPECT_TRUE(scope.boxes().asked.empty());

    // Ticking a box from code sends the same change signal as a click does. The flag is what tells
    // the window that the slip is being filled and nothing is to be saved.
    window->FillingSlip = true;
    window->chMsg[7]->setChecked(true);
    window->FillingSlip = false;
    EXPECT_EQ(stored(), BuildNoteText(expected)) << "a box ticked while the slip is filled saves nothing";
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Viewer, TheToBoxCompletesToAPickListEntryOnOpening)
{
    // The recipient in the message, "Bob Roe", is the beginning of this entry, so opening is
    // expected to complete it.
    window->lstRecipients->addItems({QStringLiteral("Bob Roe-Smith")});
    open(receive(BuildNoteText(Example())));
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Bob Roe-Smith"));
}

TEST_F(Viewer, WhatCannotBeOpened)
{
    const struct {
        const char *shows;
        std::function<void(frmMain &)> arrange;
        std::vector<AskedBox> boxes;
        // Whether the slip is emptied. It is left alone only while the list is being drawn anew;
        // the other rows clear it even though nothing was opened.
        bool cleared;
    } rows[] = {
        {"an empty list", [](frmMain &) {}, {}, true},
        {"nothing selected",
         [this](frmMain &w) {
             receive(BuildNoteText(Example()));
             w.lvMsgs->clearSelection();
         },
         {}, true},
        {"the list being drawn anew",
         [this](frmMain &w) {
             receive(BuildNoteText(Example()))->setSelected(true);
             w.PendingListBusy = true;
         },
         {}, false},
        {"an entry the collection no longer holds",
         [](frmMain &w) { w.lvMsgs->AddItem(QStringLiteral("1.M1P1Q1.gone"), QStringLiteral("Gone"), 1)->setSelected(true); },
         {{QStringLiteral("Error Getting Selected Message\r\n\r\n"), 0, QStringLiteral("MAPI Ringwell")}}, true},
    };
    logInto();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        // List and collection are both emptied for each row, so that an arrangement starts from
        // nothing and the entry of the row before cannot be opened.
        window->lvMsgs->clear();
        Messages::shared().Clear();
        scope.boxes().asked.clear();
        window->MessageID.clear();
        // Leftover text makes clearing visible: with box 4 empty from the start, a cleared slip
        // and an untouched one would look the same.
        window->SetSlipText(4, QStringLiteral("left over"));
        row.arrange(*window);
        // Called directly, because a click would select an entry and undo the arrangement.
        window->OpenSelectedMessage();
        // Put back for the rows that follow, which would otherwise return early as well.
        window->PendingListBusy = false;
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(scope.boxes().asked.size(), row.boxes.size());
        for (size_t i = 0; i < row.boxes.size(); ++i) {
            EXPECT_TRUE(scope.boxes().asked[i].text.startsWith(row.boxes[i].text)) << scope.boxes().asked[i].text.toStdString();
            EXPECT_GT(scope.boxes().asked[i].text.size(), row.boxes[i].text.size()) << "the description follows";
            EXPECT_EQ(scope.boxes().asked[i].style, row.boxes[i].style);
            EXPECT_EQ(scope.boxes().asked[i].title, row.boxes[i].title);
        }
        EXPECT_TRUE(window->MessageID.isEmpty());
        EXPECT_EQ(window->SlipText(4).isEmpty(), row.cleared);
        EXPECT_TRUE(logged().isEmpty()) << "nothing opened, nothing logged";
    }
}

TEST_F(Viewer, NoteTextsFromOutsideOpenAndSaveBackWithoutLoss)
{
    const QString big = QString(1024 * 1024, QLatin1Char('x'));
    PhoneMessage longNote = Example();
    // Two halves of 524,288 characters with a line end between them, so the note is slightly over
    // one megabyte and has two lines.
    longNote.note = big.left(512 * 1024) + QStringLiteral("\r\n") + big.left(512 * 1024);
    PhoneMessage longCaller = Example();
    longCaller.caller = big;
    PhoneMessage labelled = Example();
    // These fields hold the program's own markers: labels in the middle of a line, double
    // brackets, and a note line that looks just like an ACTION line. None of them may be taken for
    // structure when the text is read back.
    labelled.company = QStringLiteral("The PHONE: Shop");
    labelled.to = QStringLiteral("Bob MESSAGE: Roe");
    labelled.note = QStringLiteral("see [[the list]]\r\nACTION:\t\t[9]");
    const struct {
        const char *shows;
        QString text;
        PhoneMessage read;  // what the slip shows
    } rows[] = {
        {"empty", QString(), PhoneMessage{}},
        {"garbage", QString::fromUtf8("\x01\x02\xc3\xa9\t\r\r\n\xe2\x80\xa8 }{ ]]"),
         [] {
             PhoneMessage m;
             m.note = QString::fromUtf8("\x01\x02\xc3\xa9\t\r\n\r\n\xe2\x80\xa8 }{ ]]");  // a lone CR is a line end
             return m;
         }()},
        {"missing every label", QStringLiteral("Call Dana back about the quote.\r\nShe is in until 5."),
         [] {
             PhoneMessage m;
             m.note = QStringLiteral("Call Dana back about the quote.\r\nShe is in until 5.");
             return m;
         }()},
        {"a note of 1 MB", BuildNoteText(longNote), longNote},
        {"a caller of 1 MB", BuildNoteText(longCaller), longCaller},
        {"labels inside fields and the note", BuildNoteText(labelled), labelled},
        {"some labels, no note", QStringLiteral("NAME:\t\tDana\r\nPHONE:\t\t555\r\n"),
         [] {
             PhoneMessage m;
             m.caller = QStringLiteral("Dana");
             m.phone = QStringLiteral("555");
             return m;
         }()},
        {"a label with nothing after it", QStringLiteral("RINGWELL\r\nMESSAGE:"), PhoneMessage{}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        open(receive(row.text));
        // A copy, as the expectation grows during the case: first what was read, then box 7, then
        // the log number given by the save.
        PhoneMessage expected = row.read;
        ExpectSameFields(shown(), expected, "opened");
        EXPECT_FALSE(window->MessageID.isEmpty());

        // Saved back with a follow-up box ticked: the store has what was shown, and that box.
        ClickBox(*window, 7);
        expected.actions.set(7);
        if (expected.logId.isEmpty())
            expected.logId = QStringLiteral("0");  // written as not logged
        // Read from the store and parsed without the window, so a loss in saving cannot be hidden
        // by what the slip still shows.
        ExpectSameFields(ParseNoteText(stored()).message, expected, "saved");
        ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
        ClickItem(*window, window->lvMsgs->topLevelItem(0));
        ExpectSameFields(shown(), expected, "opened again");
        EXPECT_TRUE(scope.boxes().asked.empty());
        emptyInbox();
    }
}

TEST_F(Viewer, DeletingAsksFirstAndNothingSelectedSaysSo)
{
    // An answer of 0 means that none is prepared, because no question is expected in that row.
    const struct {
        const char *shows;
        bool confirm;
        int answer;
        bool asked;
        bool deleted;
    } rows[] = {
        {"confirmed", true, MsgBoxAnswer::Yes, true, true},
        {"No leaves everything", true, MsgBoxAnswer::No, true, false},
        {"Cancel leaves everything", true, MsgBoxAnswer::Cancel, true, false},
        {"without confirmation", false, 0, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        Settings::shared().SetConfirmDeletes(row.confirm);
        if (row.answer)
            scope.boxes().answers = {row.answer};
        open(receive(BuildNoteText(Example())));
        ClickButton(*window, QStringLiteral("Delete"));
        EXPECT_EQ(scope.boxes().asked.size(), row.asked ? 1u : 0u);
        // A deletion has to reach the list, the collection and the store alike. After No or Cancel
        // the message must still be in all three.
        EXPECT_EQ(window->lvMsgs->topLevelItemCount(), row.deleted ? 0 : 1);
        EXPECT_EQ(Messages::shared().Count(), row.deleted ? 0 : 1);
        EXPECT_EQ(bobElsewhere().messages.MsgCount(), row.deleted ? 0 : 1);
        EXPECT_EQ(window->SlipText(4), row.deleted ? QString() : QStringLiteral("Dana Ruiz"));
        EXPECT_EQ(window->MessageID.isEmpty(), row.deleted);
        emptyInbox();
    }

    // Nothing selected.
    scope.boxes().asked.clear();
    receive(BuildNoteText(Example()));
    window->lvMsgs->clearSelection();
    ClickButton(*window, QStringLiteral("Delete"));
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    // Style 48 is the exclamation box. Nothing is asked for confirmation first, since there is no
    // message to confirm.
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Select a Message to Delete"), 48, QStringLiteral("MAPI Ringwell")}));
    EXPECT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 1);
}

TEST_F(Viewer, AMessageNoLongerInTheFetchedSet)
{
    Settings::shared().SetConfirmDeletes(false);
    open(receive(BuildNoteText(Example())));
    // Kept because the message is put back into the collection under this identifier further down,
    // after the fetch has emptied the list.
    const QString id = window->MessageID;
    // Another copy deletes it; the set the last fetch left no longer has it, the collection
    // and the list still do.
    deleteElsewhere(Subject);
    // Fetches into the session's set directly and not through the window. That is what makes the
    // two disagree: the set has lost the message while the list still shows it.
    MailSession::shared().MAPIMessages1.Fetch();

    // Saving: the "Message Not Found" box, and the list is fetched anew all the same.
    ClickBox(*window, 7);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Unable to Save Message\r\n\r\nMessage Not Found"), 48,
                                                QStringLiteral("fMAPISaveMessage Error")}));
    EXPECT_EQ(window->lvMsgs->topLevelItemCount(), 0);

    // Deleting: no box, the entry stays in the collection, the slip is cleared and the list
    // drawn from the collection again, the message still in it.
    scope.boxes().asked.clear();
    // Puts the entry back by hand, since the failed save has just fetched the list anew. The store
    // still has no such message, which gives the deletion the same mismatch.
    Messages::shared().Add(id, Subject, QStringLiteral("1996/05/12 14:30"), true, QStringLiteral("Ann Lee"), QString());
    window->ShowPendingList();
    window->lvMsgs->topLevelItem(0)->setSelected(true);
    // Text on the slip, so that the deletion can be seen to clear it.
    window->SetSlipText(4, QStringLiteral("Dana Ruiz"));
    ClickButton(*window, QStringLiteral("Delete"));
    EXPECT_TRUE(scope.boxes().asked.empty());
    // The entry survives because the deletion found no message in the set to delete. It is drawn
    // again but no longer selected.
    EXPECT_EQ(Messages::shared().Count(), 1);
    EXPECT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    EXPECT_EQ(window->SlipText(4), QString());
    EXPECT_TRUE(window->lvMsgs->selectedItems().isEmpty());
}

} // namespace
