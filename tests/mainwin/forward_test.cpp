// Forwarding on a real post office: Ann sends Pat Quinn a phone message, Pat (this process's
// real main window) passes it on, and the people it went to find it in their inboxes; Pat's
// own copy then says whom it went to, and says nothing of a forward that failed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "colleaguecopy.h"
#include "mail/mapi/mailerror.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"
#include "recordedmail.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "windowuser.h"

namespace {

// Drives a real forward through Pat's window and judges it from outside, by reading the mailboxes
// afterwards. The fixture signs the colleagues on, makes Pat's profile the default, logs on and
// shows the window; a test then brings in a message, scripts the answer to the input box and
// presses Forward. Sessions separate from the program's read back what arrived and what Pat's own
// copy now says, while snapshots of the slip taken before and after show what changed on the
// screen. The scripted answer has to be set before the button is pressed, because the box is asked
// for during the click.
const QString Prompt = QStringLiteral("Type Name of Person to Receive Message");
const QString Title = QStringLiteral("Forward Message");
// What the scripted boxes record when Forward asks for a name. Comparing the whole list of asked
// boxes with this one entry also proves that no other box came up.
const AskedBox InputAsked{Prompt, -1, Title};

// The people of the office besides Pat, by mailbox.
const std::pair<const char *, const char *> Colleagues[] = {
    {"ann", "Ann Lee"}, {"lee", "Lee Ward"}, {"sam", "Sam Hill"}, {"samhillary", "Sam Hillary"}, {"zoe", "Zoë Ångström"},
};

// The caller is the only part that varies, because the tests find a message again by its caller.
// Forwarded is left unticked, so that the first forward is the one that ticks it.
PhoneMessage ToPat(const QString &caller)
{
    PhoneMessage m;
    m.date = QStringLiteral("5/14/96");
    m.time = QStringLiteral("2:35 PM");
    m.to = QStringLiteral("Pat Quinn");
    m.caller = caller;
    m.company = QStringLiteral("Acme Tool Supply");
    m.phone = QStringLiteral("555-0142");
    m.note = QStringLiteral("Needs the quote.");
    m.actions.set(Action::Telephoned).set(Action::PleaseCall).set(Action::LeftMessage);
    m.logId = QStringLiteral("57");
    return m;
}

class Forwarding : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        RecordedMail::Register();
        RecordedMail::record() = RecordedMail::Record{};
        for (const auto &[mailbox, name] : Colleagues)
            signOn(QLatin1String(mailbox), QString::fromUtf8(name));
        addProfile(QStringLiteral("pat"), QStringLiteral("Pat Quinn"));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("pat"), QStringLiteral("Kind"), QStringLiteral("recorded")));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), QStringLiteral("pat")));
        ASSERT_TRUE(LogonMail());
        // A new message beeps on a sound card of the test's and puts up no pop-up, which would
        // take the keys from the slip.
        Settings::shared().SetPopup(false);
        window = std::make_unique<frmMain>();
        // The pick list would complete a name that begins one of its entries.
        window->lstRecipients->addItems({QStringLiteral("Lee Ward"), QStringLiteral("Sam Hillary")});
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        PostOfficeFixture::TearDown();
    }

    // Ann sends the message; Pat's window fetches it and opens it.
    void receiveAndOpen(const PhoneMessage &message)
    {
        SendTo(users.at(QStringLiteral("ann"))->messages, {QStringLiteral("Pat Quinn")}, BuildPhoneSubject(message),
               BuildNoteText(message), QString::fromUtf16(PhoneMessageClass));
        window->FetchPhoneMessages(true, std::nullopt);
        openListed(message.caller);
    }
    void openListed(const QString &caller)
    {
        const QList<QTreeWidgetItem *> found = window->lvMsgs->findItems(caller, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caller.toStdString();
        ClickItem(*window, found.first());
        ASSERT_EQ(window->SlipText(4), caller);
    }

    // An empty optional cancels the input box, a string is what the user types. The list of inputs
    // is replaced, but the list of asked boxes is not cleared, so a test that forwards repeatedly
    // either counts them all or clears them itself.
    void forward(const std::optional<QString> &answer)
    {
        scope.boxes().inputs = {answer};
        QTest::mouseClick(window->cbForward, Qt::LeftButton);
    }

    // The note texts of the phone messages in a mailbox, as another mail program sees them.
    QStringList inbox(const QString &mailbox)
    {
        // Points at messages owned by users or by m_patElsewhere, so nothing is released here.
        MapiMessages *set = nullptr;
        if (auto user = users.find(mailbox); user != users.end()) {
            set = &user->second->messages;
        } else {
            // Pat's mailbox, on a session of its own beside the program's.
            if (!m_patElsewhere) {
                m_patElsewhere = std::make_unique<MailUser>();
                // With the logon dialog off, a sign-on cannot stop the test to ask for a name.
                m_patElsewhere->session.SetLogonUI(false);
                m_patElsewhere->session.SetUserName(mailbox);
                m_patElsewhere->session.SignOn();
                // The session has an ID to hand over only once it is signed on, so this follows
                // SignOn.
                m_patElsewhere->messages.SetSessionID(m_patElsewhere->session.SessionID());
            }
            set = &m_patElsewhere->messages;
        }
        // The type is set before the fetch and limits it to phone messages. Fetching anew on each
        // call is what lets a test see changes made since the last look.
        set->SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        set->Fetch();
        QStringList notes;
        for (int i = 0; i < set->MsgCount(); ++i) {
            // MsgNoteText reads the message at the current index, so the index moves first.
            set->SetMsgIndex(i);
            notes << set->MsgNoteText();
        }
        return notes;
    }
    // The note text of the one message in the mailbox about that caller; empty when none.
    QString noteAbout(const QString &mailbox, const QString &caller)
    {
        QStringList found;
        for (const QString &note : inbox(mailbox)) {
            // The parsed caller is compared, not the raw text, so a name that merely occurs in the
            // note does not count.
            if (ParseNoteText(note).message.caller == caller)
                found << note;
        }
        // A message delivered twice is reported here, in whichever test happens to look.
        EXPECT_LE(found.size(), 1) << mailbox.toStdString() << " has the message more than once";
        // value(0) gives an empty string for an empty list, where an index would be out of range.
        return found.value(0);
    }
    // The result follows the order of Colleagues, so an expected list must as well: lee before
    // sam. Pat is not among them and has to be asked about separately.
    QStringList mailboxesWith(const QString &caller)
    {
        QStringList mailboxes;
        for (const auto &[mailbox, name] : Colleagues) {
            if (!noteAbout(QLatin1String(mailbox), caller).isEmpty())
                mailboxes << QLatin1String(mailbox);
        }
        return mailboxes;
    }

    // Everything the slip shows and what belongs to it.
    QStringList slip() const
    {
        QStringList shown;
        for (int i = 1; i <= 7; ++i)
            shown << window->SlipText(i);
        shown << TickedBoxes(*window) << window->laBy->text() << window->lblReceiptStatus->text()
              << frmMain::Tag(window->lblReceiptStatus) << frmMain::Tag(window->tbMsg[1])
              << QString::number(window->chkReturnReceipt->isChecked()) << QString::number(window->cbForward->isEnabled())
              << window->MessageID;
        return shown;
    }

    // Another person's copy of the program, in a process of its own: it sends the slip given,
    // or opens what it received and gives the slips it showed.
    QJsonArray runCopy(const QString &mailbox, const QString &name, const std::optional<QJsonObject> &send = std::nullopt)
    {
        const QString output = send ? ColleagueCopy::Run(postOffice, mailbox, name, ColleagueCopy::Send,
                                                         QString::fromUtf8(QJsonDocument(*send).toJson()))
                                    : ColleagueCopy::Run(postOffice, mailbox, name, ColleagueCopy::Open);
        return QJsonDocument::fromJson(ColleagueCopy::Printed(output, QLatin1String(ColleagueCopy::SlipsPrefix)).toUtf8()).array();
    }

    ScriptedBoxesScope scope;
    ScriptedSoundScope sound;
    std::unique_ptr<frmMain> window;

private:
    // Opened by inbox() at the first look into Pat's mailbox and kept for the rest of the test.
    std::unique_ptr<MailUser> m_patElsewhere;
};

TEST_F(Forwarding, ThePassedOnSlipReachesTheNewRecipientAndTheCopySaysWhereItWent)
{
    // Ann's copy sends the slip, Pat's passes it on, Lee's opens it: three windows, one office.
    runCopy(QStringLiteral("ann"), QStringLiteral("Ann Lee"),
            QJsonObject{{"to", "Pat Quinn"}, {"caller", "Dana Ruiz"}, {"phone", "555-0142"}, {"note", "Needs the quote."}});
    ClickButton(*window, QStringLiteral("GetNew"));
    openListed(QStringLiteral("Dana Ruiz"));
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Pat Quinn"));
    EXPECT_EQ(window->laBy->text(), QStringLiteral("Ann Lee"));
    const QStringList before = slip();
    const PhoneMessage received = ParseNoteText(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"))).message;

    forward(QStringLiteral("Lee Ward"));
    EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{InputAsked}) << "the input box, and nothing else";
    EXPECT_FALSE(window->Forwarding);

    // What went out: the slip as Pat received it, to Lee, with the line saying whom from.
    PhoneMessage sent = received;
    sent.to = QStringLiteral("Lee Ward");
    sent.note = QStringLiteral("FORWARDED FROM PAT QUINN.  Needs the quote.");
    sent.logId = QStringLiteral("0");
    EXPECT_EQ(noteAbout(QStringLiteral("lee"), QStringLiteral("Dana Ruiz")), BuildNoteText(sent));
    EXPECT_EQ(mailboxesWith(QStringLiteral("Dana Ruiz")), QStringList({"lee"}));

    // Pat's copy: the same message, with the line saying whom to and "Forwarded" ticked,
    // on the slip and in the mail store.
    PhoneMessage copy = received;
    copy.note = QStringLiteral("FORWARDED TO LEE WARD.  Needs the quote.");
    copy.actions.set(Action::Forwarded);
    EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"))).message, copy);
    QStringList after = before;
    after[6] = copy.note;
    after[7] = before[7] + QLatin1Char('9');
    after.last() = window->MessageID;
    EXPECT_EQ(slip(), after);
    EXPECT_TRUE(window->chMsg[Action::Forwarded]->isChecked());

    // Lee's copy shows it as sent by Pat.
    const QJsonArray slips = runCopy(QStringLiteral("lee"), QStringLiteral("Lee Ward"));
    ASSERT_EQ(slips.size(), 1);
    const QJsonObject shown = slips[0].toObject();
    EXPECT_EQ(shown.value("to").toString(), QStringLiteral("Lee Ward"));
    EXPECT_EQ(shown.value("note").toString(), QStringLiteral("FORWARDED FROM PAT QUINN.  Needs the quote."));
    EXPECT_EQ(shown.value("takenBy").toString(), QStringLiteral("Pat Quinn"));
    EXPECT_EQ(QStringList({shown.value("date").toString(), shown.value("time").toString(), shown.value("caller").toString(),
                           shown.value("phone").toString()}),
              QStringList({received.date, received.time, received.caller, received.phone}));
    EXPECT_EQ(shown.value("ticked").toString(), before[7]) << "the same action boxes; not marked forwarded";
}

TEST_F(Forwarding, ASecondForwardCarriesTheFirstLineAndTheTickedBoxSavesNothing)
{
    receiveAndOpen(ToPat(QStringLiteral("Dana Ruiz")));
    // By the keyboard: the button is reached with Tab and pressed with Space.
    const auto pressForward = [this](const QString &answer) {
        scope.boxes().inputs = {answer};
        window->tbMsg[7]->setFocus();
        // The limit of 30 turns a button that Tab cannot reach into a failure instead of an
        // endless loop.
        for (int tabs = 0; QApplication::focusWidget() != window->cbForward && tabs < 30; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), window->cbForward);
        QTest::keyClick(window->cbForward, Qt::Key_Space);
    };
    pressForward(QStringLiteral("Lee Ward"));
    pressForward(QStringLiteral("Sam Hill"));
    EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>({InputAsked, InputAsked}));

    EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("lee"), QStringLiteral("Dana Ruiz"))).message.note,
              QStringLiteral("FORWARDED FROM PAT QUINN.  Needs the quote."));
    // The new line goes in front of the note as the slip shows it. After the first forward that
    // was "FORWARDED TO LEE WARD.  Needs the quote.", so Sam reads both lines, the newest first.
    EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("sam"), QStringLiteral("Dana Ruiz"))).message.note,
              QStringLiteral("FORWARDED FROM PAT QUINN.  FORWARDED TO LEE WARD.  Needs the quote."));
    EXPECT_EQ(window->SlipText(7), QStringLiteral("FORWARDED TO SAM HILL.  FORWARDED TO LEE WARD.  Needs the quote."));
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Pat Quinn"));

    // The box was ticked by the first forward: the store keeps the first line only.
    const PhoneMessage stored = ParseNoteText(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"))).message;
    EXPECT_EQ(stored.note, QStringLiteral("FORWARDED TO LEE WARD.  Needs the quote."));
    EXPECT_TRUE(stored.actions[Action::Forwarded]);
}

TEST_F(Forwarding, TheNewRecipientIsSentToAsTyped)
{
    // reached is written in the order of Colleagues, and line is what is put in front of the note
    // on Pat's copy.
    const struct {
        const char *shows;
        const char *answer;
        QStringList reached;
        const char *line;
    } rows[] = {
        {"several names: each gets it, the line keeps the semicolons", "lee ward; Sam Hill", {"lee", "sam"},
         "FORWARDED TO LEE WARD; SAM HILL.  "},
        {"the beginning of a pick-list name is not completed", "Sam Hill", {"sam"}, "FORWARDED TO SAM HILL.  "},
        {"letters beyond ASCII in capitals", "Zoë Ångström", {"zoe"}, "FORWARDED TO ZOË ÅNGSTRÖM.  "},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        // The rows share one window and one mailbox, so each gets its own caller: Caller 1, Caller
        // 2, Caller 3.
        const QString caller = QStringLiteral("Caller %1").arg(++n);
        receiveAndOpen(ToPat(caller));
        const QString answer = QString::fromUtf8(row.answer);
        forward(answer);
        EXPECT_EQ(mailboxesWith(caller), row.reached);
        // The To field keeps the typed letter case, "lee ward; Sam Hill", although the line on
        // Pat's copy is in capitals.
        EXPECT_EQ(ParseNoteText(noteAbout(row.reached.first(), caller)).message.to, answer);
        EXPECT_EQ(window->SlipText(3), QStringLiteral("Pat Quinn"));
        const QString copyNote = QString::fromUtf8(row.line) + QStringLiteral("Needs the quote.");
        EXPECT_EQ(window->SlipText(7), copyNote);
        EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("pat"), caller)).message.note, copyNote);
    }
}

TEST_F(Forwarding, AnEmptyAnswerChangesNothing)
{
    receiveAndOpen(ToPat(QStringLiteral("Dana Ruiz")));
    const QStringList before = slip();
    const QString stored = noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"));
    // The first is an empty optional, the second an optional that holds an empty string; both must
    // end the same way.
    for (const std::optional<QString> &answer : {std::optional<QString>(), std::optional(QString())}) {
        SCOPED_TRACE(answer ? "nothing typed" : "cancelled");
        scope.boxes().asked.clear();
        forward(answer);
        EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{InputAsked});
        EXPECT_EQ(slip(), before);
        // The raw text is compared, so a copy saved again with any difference would show.
        EXPECT_EQ(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz")), stored);
        EXPECT_TRUE(mailboxesWith(QStringLiteral("Dana Ruiz")).isEmpty());
        EXPECT_FALSE(window->Forwarding);
    }
}

TEST_F(Forwarding, AFailedSendLeavesTheCopyAsItWas)
{
    // Without a date and time, so that sending fills them in.
    PhoneMessage message = ToPat(QStringLiteral("Dana Ruiz"));
    message.date.clear();
    message.time.clear();
    receiveAndOpen(message);
    // Makes sure the snapshot holds an empty date box; a date filled in while sending would then
    // stand out in it.
    ASSERT_EQ(window->SlipText(1), QString());
    const QStringList before = slip();
    const QString stored = noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"));

    const QString sendingBox = QStringLiteral("Error Sending Message\r\n\r\n");
    // arrange runs just before the forward and sets up the failure. An absent box means that no
    // error is shown after the input box.
    const struct {
        const char *shows;
        QString answer;
        std::function<void()> arrange;
        std::optional<QString> box;  // the beginning of the one box shown
    } rows[] = {
        {"a name the address book does not know", QStringLiteral("Nobody Here"), [] {}, sendingBox},
        {"blanks only", QStringLiteral("   "), [] {}, sendingBox},
        {"one known name and one unknown", QStringLiteral("Lee Ward; Nobody Here"), [] {}, sendingBox},
        {"the mail system refuses the message", QStringLiteral("Lee Ward"),
         [] { RecordedMail::record().sendFails = MailErrorNumber::Failure; }, sendingBox},
        {"the user cancels the send in the mail system", QStringLiteral("Lee Ward"),
         [] { RecordedMail::record().sendFails = MailErrorNumber::CancelledDuringSend; }, std::nullopt},
        {"a setting that cannot be read", QStringLiteral("Lee Ward"),
         [] { SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("maybe")); },
         QStringLiteral("Error Sending Message.   Error Occurred While Getting Text of Message.  13")},
    };
    // All rows work on the same opened message, which holds only because a failed forward leaves
    // it as it was.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        // Both sources of failure are put back first, so a row meets only the one it arranges.
        RecordedMail::record().sendFails.reset();
        SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("False"));
        row.arrange();
        forward(row.answer);
        // Fatal, because the lines below index the list: the input box alone, or the input box and
        // one error box.
        ASSERT_EQ(scope.boxes().asked.size(), row.box ? 2u : 1u);
        EXPECT_EQ(scope.boxes().asked[0], InputAsked);
        if (row.box) {
            EXPECT_TRUE(scope.boxes().asked[1].text.startsWith(*row.box)) << scope.boxes().asked[1].text.toStdString();
        }
        EXPECT_EQ(slip(), before);
        EXPECT_EQ(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz")), stored);
        // This also covers "Lee Ward; Nobody Here": one unknown name keeps the message from the
        // known one too.
        EXPECT_TRUE(mailboxesWith(QStringLiteral("Dana Ruiz")).isEmpty());
        EXPECT_FALSE(window->Forwarding);
        // A busy cursor set for the send has to be taken off on the failing paths as well.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Nothing of the failures stays behind: the next forward carries one line.
    RecordedMail::record().sendFails.reset();
    // The last row left "maybe" in the store, which would make this forward fail too.
    SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("False"));
    forward(QStringLiteral("Lee Ward"));
    EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("lee"), QStringLiteral("Dana Ruiz"))).message.note,
              QStringLiteral("FORWARDED FROM PAT QUINN.  Needs the quote."));
    EXPECT_EQ(ParseNoteText(noteAbout(QStringLiteral("pat"), QStringLiteral("Dana Ruiz"))).message.note,
              QStringLiteral("FORWARDED TO LEE WARD.  Needs the quote."));
}

} // namespace
