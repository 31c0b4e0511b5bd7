// What a server can do wrong, played by a scripted peer: responses that are malformed, cut
// off, oversized or never end, a connection closed in the middle of a FETCH, certificates
// that must not be trusted, a STARTTLS that is missing or tampered with, a server without
// UIDPLUS. Each gives a mail error within the time-out, never a crash or a hang, and the
// next operation opens a new connection.
#include <QElapsedTimer>
#include <QTest>

#include <functional>

#include "fakeimapserver.h"
#include "mail/imap/imapbackend.h"
#include "mail/mapi/mailerror.h"
#include "phonemsg/notetext.h"
#include "mailworld.h"
#include "qtprint.h"

namespace {

// The spaces matter where the password travels in a LOGIN command: it has to be quoted there to
// remain one argument.
const QByteArray Password = "fake secret 7";
// The scripts compare commands as text, so a change in the client's wording or order of search
// keys has to be made here too.
const QByteArray PhoneSearch = "UID SEARCH UNDELETED HEADER X-Message-Class \"IPM.QVRRingwell.PhoneMsg\"";
const QByteArray HeaderFetch = "(UID FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)])";

// The PLAIN mechanism sends three fields parted by NULs: an empty identity to act as, the user and
// the password, all in Base64. The first NUL is built with a count because a literal beginning
// with "\0" would be taken as an empty string.
QByteArray PlainResponse()
{
    return (QByteArray(1, '\0') + "bob" + '\0' + Password).toBase64();
}

// This sign-on uses up the tags R1 and R2, so whatever a test appends for the same connection
// starts at R3. The capabilities are a parameter because they decide which commands the client may
// use later.
QList<QByteArray> SignOn(const QByteArray &capabilities = "IMAP4rev1 SASL-IR AUTH=PLAIN UIDPLUS")
{
    return SignOnScript("bob", Password, capabilities);
}

// The blank line at the end belongs to the header block a server returns, so it is counted in the
// literal's length.
const QByteArray PhoneHeader = "From: Ann Lee <ann@example.test>\r\nSubject: PHONE: Ann\r\n"
                               "X-Message-Class: IPM.QVRRingwell.PhoneMsg\r\n\r\n";

// A fetch of the phone messages from tag R3 on, up to the server's answer to the FETCH.
QList<QByteArray> FetchUntilAnswer(int tag)
{
    // One fetch takes three tags. With tag 3 they are R3 for NOOP, R4 for the search and R5 for
    // the FETCH, which is why the broken answers below complete "R5".
    const QByteArray t = "R" + QByteArray::number(tag);
    const QByteArray u = "R" + QByteArray::number(tag + 1);
    const QByteArray v = "R" + QByteArray::number(tag + 2);
    return {"C: " + t + " NOOP", "S: " + t + " OK", "C: " + u + ' ' + PhoneSearch, "S: * SEARCH 5", "S: " + u + " OK",
            "C: " + v + " UID FETCH 5 " + HeaderFetch};
}

// Takes the same tag as FetchUntilAnswer and completes the command two further on. The length in
// braces is computed from PhoneHeader, and the ")" after those bytes closes the response. The
// \Seen flag is what makes the message count as read.
QList<QByteArray> GoodFetchAnswer(int tag)
{
    const QByteArray v = "R" + QByteArray::number(tag + 2);
    return {"S: * 1 FETCH (UID 5 FLAGS (\\Seen) INTERNALDATE \"05-Dec-1996 14:30:00 +0000\" "
            "BODY[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)] {" + QByteArray::number(PhoneHeader.size()) + "}",
            "P: " + PhoneHeader + ")\r\n", "S: " + v + " OK fetched"};
}

// The usual order in a test is: build a server with one script per expected connection, write a
// profile with its port, then sign on. The server has to come first because the port is only known
// once it exists.
class ImapFaults : public PostOfficeFixture
{
protected:
    // The profile name is fixed, so in a loop over rows each call overwrites the port of the
    // previous server. An ASSERT that fails here ends only this helper.
    void writeProfile(quint16 port, const QString &security = QStringLiteral("tls"))
    {
        const QString name = QStringLiteral("fake");
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("Kind"), QStringLiteral("imap")));
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("Address"), QStringLiteral("bob@example.test")));
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("DisplayName"), QStringLiteral("Bob Roe")));
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("User"), QStringLiteral("bob")));
        // The certificate is checked against this host, so the trusted test certificate has to be
        // valid for it.
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("ImapHost"), QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("ImapPort"), QString::number(port)));
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("ImapSecurity"), security));
        // The test CA is made known through the profile alone; without this entry even the good
        // certificate would be refused.
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("CaFile"), Certificates().caFile));
        // Rows in which the server stays silent last until this time-out, so it is kept short.
        ASSERT_TRUE(SaveProfileValue(name, QStringLiteral("Timeout"), QString::number(TimeoutSeconds)));
    }

    // Signs on to the fake server; gives the error number (0 when signed on).
    std::int64_t signOn(MailUser &user, QString *description = nullptr)
    {
        const std::int64_t number = ImapWorld::signOn(user, QStringLiteral("fake"), QString::fromUtf8(Password), description);
        // Makes each later Fetch send exactly PhoneSearch. It is set after a failed sign-on too,
        // where no fetch follows.
        user.messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        return number;
    }

    static FakeImapServer::Identity Trusted()
    {
        return {Certificates().serverCert, Certificates().serverKey};
    }

    // In whole seconds, as the profile stores it; the elapsed-time check multiplies the same
    // constant by 1000.
    static constexpr int TimeoutSeconds = 2;
};

TEST_F(ImapFaults, EveryBrokenAnswerToAFetchIsAMailErrorAndTheNextFetchReconnects)
{
    // Each answer takes the place of the reply to command R5, and error is a part of the expected
    // description, so that one fault cannot pass for another. "S:" gives a line, while "P:" gives
    // bytes that carry their own line ends. Rows ending in "X" have the server close; those ending
    // in "W" leave the connection open, so the client has to give up by itself. The terabyte must
    // be refused on its announcement alone, as no data follows.
    const struct {
        const char *what;
        QList<QByteArray> answer;
        const char *error;
    } rows[] = {
        {"closed in the middle of a FETCH",
         {"S: * 1 FETCH (UID 5 FLAGS () BODY[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)] {200}", "P: Subject: cut", "X"},
         "closed the connection"},
        {"a quoted string that never closes", {"S: * 1 FETCH (UID 5 BODY[] \"unterminated", "S: R5 OK"}, "cannot read"},
        {"a stray parenthesis", {"S: * 1 FETCH (UID 5))", "S: R5 OK"}, "cannot read"},
        {"a line of 3 MB", {"F: 3000000", "W"}, "longer than the client accepts"},
        {"a literal of a terabyte announced", {"S: * 1 FETCH (UID 5 BODY[] {1000000000000}", "W"}, "longer than the client accepts"},
        {"a response that never ends", {"P: * 1 FETCH (UID 5 BODY[] ", "D"}, "time allowed"},
        {"no answer at all", {"W"}, "time allowed"},
        {"a goodbye in the middle", {"S: * BYE shutting down", "X"}, "goodbye"},
        {"the answer to a command never sent", {"S: R9 OK what", "W"}, "not sent"},
        {"a continuation nobody asked for", {"S: + more?", "W"}, "asked for more"},
        {"cut off inside a literal", {"S: * 1 FETCH (UID 5 BODY[] {50}", "P: ab", "X"}, "closed the connection"},
    };
    for (const auto &row : rows) {
        // One script for each connection: the first breaks during the fetch, the second is what
        // the client must find when it connects again. Tags start over at R1, so both can use tag
        // 3.
        QList<QByteArray> first = SignOn() + FetchUntilAnswer(3) + row.answer;
        QList<QByteArray> second = SignOn() + FetchUntilAnswer(3) + GoodFetchAnswer(3);
        FakeImapServer server({first, second}, Trusted());
        writeProfile(server.port());
        MailUser user;
        // The sign-on has to succeed, or the fault would not fall into the fetch this row is
        // about.
        ASSERT_EQ(signOn(user), 0) << row.what;

        QElapsedTimer clock;
        clock.start();
        try {
            user.messages.Fetch();
            // ADD_FAILURE lets the row go on, so the reconnect is checked even if the error did
            // not come.
            ADD_FAILURE() << row.what << ": no error";
        } catch (const MailError &error) {
            // A connection that breaks after signing on is a general failure, not a failed logon.
            EXPECT_EQ(error.number(), MailErrorNumber::Failure) << row.what;
            EXPECT_TRUE(error.description().contains(QLatin1String(row.error))) << row.what << ": " << qPrintable(error.description());
        }
        // Bounded by the time-out; the margin only keeps a loaded machine from failing it.
        EXPECT_LT(clock.elapsed(), TimeoutSeconds * 1000 + 15000) << row.what;

        // No sign-on is called in between: the client has to connect, give the password it
        // remembers and select the inbox by itself.
        ASSERT_NO_THROW(user.messages.Fetch()) << row.what;
        ASSERT_EQ(user.messages.MsgCount(), 1) << row.what;
        // An ID joins the inbox's UIDVALIDITY and the message's UID: 7 and 5 give "7.5".
        EXPECT_EQ(user.messages.MsgID(), QStringLiteral("7.5"));
        EXPECT_EQ(user.messages.MsgSubject(), QStringLiteral("PHONE: Ann"));
        EXPECT_EQ(user.messages.MsgOrigAddress(), QStringLiteral("ann@example.test"));
        EXPECT_TRUE(user.messages.MsgRead());
        // Two connections in all: the broken one was not used again, and the good one was opened
        // only once.
        EXPECT_EQ(server.accepted(), 2) << row.what;
        EXPECT_EQ(server.problems(), QStringList()) << row.what;
    }
}

TEST_F(ImapFaults, BrokenGreetingsAndSignOnsFailTheLogon)
{
    // In the two UIDVALIDITY rows the answer to the sign-on carries no capabilities, so the client
    // asks again with R2 and the SELECT moves to R3. The last number is 4294967296 + 7: cut down
    // to 32 bits it would become 7, a believable value, so it has to be refused instead of
    // shortened.
    const struct {
        const char *what;
        QList<QByteArray> script;
        const char *error;
    } rows[] = {
        {"a wrong password",
         {"S: * OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] ready", "C: R1 AUTHENTICATE PLAIN*",
          "S: R1 NO [AUTHENTICATIONFAILED] Authentication failed.", "W"},
         "[AUTHENTICATIONFAILED] Authentication failed."},
        {"a greeting of garbage", {"S: hello there", "W"}, "cannot read"},
        {"a goodbye for a greeting", {"S: * BYE too busy", "X"}, "too busy"},
        {"no greeting", {"W"}, "time allowed"},
        {"no way to sign on", {"S: * OK [CAPABILITY IMAP4rev1 LOGINDISABLED] ready", "W"}, "no way to sign on"},
        {"an inbox without UIDVALIDITY",
         {"S: * OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] ready", "C: R1 AUTHENTICATE PLAIN*", "S: R1 OK yes",
          "C: R2 CAPABILITY", "S: * CAPABILITY IMAP4rev1", "S: R2 OK", "C: R3 SELECT INBOX", "S: R3 OK selected", "W"},
         "UIDVALIDITY"},
        {"an inbox whose UIDVALIDITY is beyond 32 bits",
         {"S: * OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] ready", "C: R1 AUTHENTICATE PLAIN*", "S: R1 OK yes",
          "C: R2 CAPABILITY", "S: * CAPABILITY IMAP4rev1", "S: R2 OK", "C: R3 SELECT INBOX",
          "S: * OK [UIDVALIDITY 4294967303] UIDs valid", "S: R3 OK selected", "W"},
         "not a 32-bit number"},
    };
    for (const auto &row : rows) {
        FakeImapServer server({row.script}, Trusted());
        writeProfile(server.port());
        MailUser user;
        QString description;
        // Whatever goes wrong before the inbox is open, including a bad greeting or SELECT, is
        // reported as a failed logon; only the description tells the causes apart.
        EXPECT_EQ(signOn(user, &description), MailErrorNumber::LoginFailure) << row.what;
        EXPECT_TRUE(description.contains(QLatin1String(row.error))) << row.what << ": " << qPrintable(description);
        // The description is meant for people to read, so the password must not appear in it, even
        // when the server's own words are passed on.
        EXPECT_FALSE(description.contains(QString::fromUtf8(Password))) << row.what;
        EXPECT_EQ(server.problems(), QStringList()) << row.what;
    }
}

TEST_F(ImapFaults, OnlyACertificateTheProfileTrustsForThatHostIsAccepted)
{
    // The second row has the right signer but the wrong host, the third a signer the profile does
    // not know. Checking just one of the two properties would let one of them through.
    const struct {
        const char *what;
        FakeImapServer::Identity identity;
        bool accepted;
    } rows[] = {
        {"signed by the profile's CA for this host", Trusted(), true},
        {"signed by the CA for another host", {Certificates().wrongHostCert, Certificates().wrongHostKey}, false},
        {"self-signed, unknown to the profile", {Certificates().strangerCert, Certificates().strangerKey}, false},
    };
    for (const auto &row : rows) {
        FakeImapServer server({SignOn()}, row.identity);
        writeProfile(server.port());
        MailUser user;
        QString description;
        const std::int64_t number = signOn(user, &description);
        if (row.accepted) {
            EXPECT_EQ(number, 0) << row.what << ": " << qPrintable(description);
            // The checks below are about refusals, and this row has passed.
            continue;
        }
        EXPECT_EQ(number, MailErrorNumber::LoginFailure) << row.what;
        EXPECT_TRUE(description.contains(QLatin1String("not trusted"))) << row.what << ": " << qPrintable(description);
        // The server is finished before its record is read, so the check covers the whole
        // exchange.
        server.finish();
        // Nothing at all may arrive, not even a harmless command: the certificate is judged before
        // the client speaks.
        EXPECT_TRUE(server.received().isEmpty()) << row.what << ": the client sent something";
    }
}

TEST_F(ImapFaults, StartTlsIsRequiredAndNothingInTheClearIsTaken)
{
    // The conversation after the switch to TLS. The client asks for the capabilities anew, because
    // a list received in the clear could have been altered on the way; AUTH=PLAIN is first named
    // here. It asks once more after signing on, which puts the SELECT at R5.
    const QList<QByteArray> secured = {"C: R2 CAPABILITY", "S: * CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN UIDPLUS", "S: R2 OK",
                                       "C: R3 AUTHENTICATE PLAIN " + PlainResponse(), "S: R3 OK signed on",
                                       "C: R4 CAPABILITY", "S: * CAPABILITY IMAP4rev1 UIDPLUS", "S: R4 OK",
                                       "C: R5 SELECT INBOX", "S: * OK [UIDVALIDITY 7] ok", "S: R5 OK selected"};
    // In the second row the greeting offers AUTH=PLAIN but no STARTTLS, so a client that fell back
    // to plain text would send the password. In the last row "R1 OK" and a capability line come in
    // a single write, before any handshake. That extra line must not be taken for something said
    // under TLS.
    const struct {
        const char *what;
        QList<QByteArray> script;
        bool accepted;
    } rows[] = {
        {"STARTTLS offered and done",
         QList<QByteArray>{"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] plain", "C: R1 STARTTLS", "S: R1 OK begin",
                           "STARTTLS"} + secured,
         true},
        {"no STARTTLS offered",
         {"S: * OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] plain", "C: R1 CAPABILITY", "S: * CAPABILITY IMAP4rev1 AUTH=PLAIN",
          "S: R1 OK", "W"},
         false},
        {"STARTTLS refused", {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS] plain", "C: R1 STARTTLS", "S: R1 NO not today", "W"}, false},
        {"data in the clear after STARTTLS",
         {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS] plain", "C: R1 STARTTLS",
          "P: R1 OK begin\r\n* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n", "W"},
         false},
    };
    for (const auto &row : rows) {
        // The last argument makes this server begin in the clear; the "STARTTLS" step of the first
        // script is where encryption starts.
        FakeImapServer server({row.script}, Trusted(), true);
        writeProfile(server.port(), QStringLiteral("starttls"));
        MailUser user;
        QString description;
        const std::int64_t number = signOn(user, &description);
        // The sign-on must succeed in exactly the rows marked as accepted, so a refusal in the
        // good row fails as well.
        EXPECT_EQ(number == 0, row.accepted) << row.what << ": " << qPrintable(description);
        server.finish(row.accepted ? 0 : 20000);
        // For a refused row the error alone is not enough: the command that carries the password
        // must not have been sent at all.
        for (const QByteArray &command : server.received())
            EXPECT_FALSE(command.contains("AUTHENTICATE") && !row.accepted) << row.what << ": " << command.constData();
        if (row.accepted) {
            EXPECT_EQ(server.problems(), QStringList()) << row.what;
        }
    }
}

TEST_F(ImapFaults, WithoutUidPlusNothingIsExpungedAndTheSavedVersionIsFound)
{
    // The Message-ID stands in the stored message so that the saved version can be searched for by
    // it; without UIDPLUS the server does not report the UID of an appended message.
    const QByteArray Stored = "Message-ID: <m1@example.test>\r\n" + PhoneHeader + "body\r\n";
    // Only UIDPLUS can expunge chosen messages. A plain EXPUNGE removes everything marked as
    // deleted, also by other clients, so the old versions stay marked. The append comes before the
    // marking: a failure in between leaves two versions, not none. The search range starts at 7,
    // just above the replaced UID 6. As "7:*" also matches the highest UID when that is lower,
    // UNDELETED is needed to keep the old version out.
    const QList<QByteArray> script = SignOn("IMAP4rev1 SASL-IR AUTH=PLAIN")
        + QList<QByteArray>{
            // Delete 7.5: marked, never expunged.
            "C: R3 UID SEARCH UID 5 UNDELETED", "S: * SEARCH 5", "S: R3 OK", "C: R4 UID STORE 5 +FLAGS.SILENT (\\Deleted)",
            "S: R4 OK",
            // Save 7.6 in place: append, mark the old one, find the new one by its Message-ID.
            "C: R5 UID FETCH 6 (UID FLAGS INTERNALDATE BODY.PEEK[])",
            "S: * 2 FETCH (UID 6 FLAGS (\\Seen \\Recent) INTERNALDATE \"05-Dec-1996 14:30:00 +0000\" BODY[] {"
                + QByteArray::number(Stored.size()) + "}",
            "P: " + Stored + ")\r\n", "S: R5 OK",
            "C: R6 APPEND INBOX (\\Seen) \"05-Dec-1996 14:30:00 +0000\" {*", "S: R6 OK appended",
            "C: R7 UID STORE 6 +FLAGS.SILENT (\\Deleted)", "S: R7 OK",
            "C: R8 UID SEARCH UID 7:* UNDELETED HEADER Message-ID \"<m1@example.test>\"", "S: * SEARCH 9", "S: R8 OK",
            "C: R9 NOOP", "S: R9 OK"};
    FakeImapServer server({script}, Trusted());
    writeProfile(server.port());
    MailUser user;
    QString description;
    ASSERT_EQ(signOn(user, &description), 0) << qPrintable(description) << qPrintable(server.problems().join(QLatin1Char('\n')));
    // The backend is called directly, so that each call matches a block of the script without a
    // fetch before it.
    const std::shared_ptr<MailBackend> imap = SessionBackend(user.session.SessionID());
    imap->remove(QStringLiteral("7.5"));
    OutgoingMessage changed;
    changed.subject = QStringLiteral("PHONE: changed");
    changed.noteText = QStringLiteral("new");
    // The search answers 9, so the new ID is "7.9". The caller must go on with this ID, since
    // "7.6" is now marked as deleted.
    EXPECT_EQ(imap->save(QStringLiteral("7.6"), changed), QStringLiteral("7.9"));
    // A forced delivery on an open connection is just the NOOP at R9.
    imap->downloadMail();
    EXPECT_EQ(server.problems(), QStringList());
    // The text is looked for anywhere in the command, so "UID EXPUNGE" would be caught too.
    for (const QByteArray &command : server.received())
        EXPECT_FALSE(command.contains("EXPUNGE")) << command.constData();
}

} // namespace

namespace {

TEST_F(ImapFaults, ARepeatedFetchOfAnUnchangedInboxReadsOnlyTheFlags)
{
    // The first fetch uses R3 to R5, the second R6 to R8. The search gives UID 5 again, whose
    // headers are already known, so R8 asks for the flags alone. They are still asked for because
    // flags can change while the rest of a stored message cannot.
    const QList<QByteArray> script = SignOn() + FetchUntilAnswer(3) + GoodFetchAnswer(3)
        + QList<QByteArray>{"C: R6 NOOP", "S: R6 OK", "C: R7 " + PhoneSearch, "S: * SEARCH 5", "S: R7 OK",
                            "C: R8 UID FETCH 5 (UID FLAGS)", "S: * 1 FETCH (UID 5 FLAGS ())", "S: R8 OK"};
    FakeImapServer server({script}, Trusted());
    writeProfile(server.port());
    MailUser user;
    ASSERT_EQ(signOn(user), 0);
    user.messages.Fetch();
    ASSERT_EQ(user.messages.MsgCount(), 1);
    EXPECT_TRUE(user.messages.MsgRead());
    user.messages.Fetch();
    ASSERT_EQ(user.messages.MsgCount(), 1);
    // The second answer held no headers, so this subject comes from what the client remembered.
    EXPECT_EQ(user.messages.MsgSubject(), QStringLiteral("PHONE: Ann"));
    EXPECT_FALSE(user.messages.MsgRead()) << "another client marked it unread";
    EXPECT_EQ(server.problems(), QStringList());
}

} // namespace

namespace {

TEST_F(ImapFaults, AForcedDeliveryChecksTheServerWithoutAskingThePasswordAgain)
{
    // The peer takes one connection at a time: the first ends once signed on.
    FakeImapServer server({SignOn() + QList<QByteArray>{"X"}, SignOn() + QList<QByteArray>{"C: R3 NOOP", "S: R3 OK"}},
                          Trusted());
    writeProfile(server.port());
    // MAPILogon below gets an empty profile name and an empty password, so the default profile has
    // to lead to the fake server.
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), QStringLiteral("fake")));
    MailUser user;
    ASSERT_EQ(signOn(user), 0);
    std::uint32_t handle = 0;
    // LogonUI would allow a dialog, which is why the number of prompts is checked next.
    // ForceDownload accounts for the second connection with its NOOP at R3.
    EXPECT_EQ(MAPILogon(0, QString(), QString(), MapiFlag::LogonUI | MapiFlag::ForceDownload, 0, &handle), MapiStatus::Success);
    EXPECT_EQ(prompts->logons, 0) << "the open session's password serves";
    EXPECT_EQ(MAPILogoff(handle, 0, 0, 0), MapiStatus::Success);
    // True here means that the server has played its scripts to the end, including the NOOP of the
    // second connection.
    EXPECT_TRUE(server.finish());
    EXPECT_EQ(server.problems(), QStringList());
    EXPECT_EQ(server.accepted(), 2);
}

} // namespace

namespace {

TEST_F(ImapFaults, UidsBeyond32BitsAreLeftOutOfTheListingAndTheRestOpen)
{
    // The length of this text is computed for the literal in the script, so the message can be
    // changed without counting bytes.
    const QByteArray body = "From: Ann Lee <ann@example.test>\r\nSubject: PHONE: Ann\r\n"
                            "X-Message-Class: IPM.QVRRingwell.PhoneMsg\r\n\r\nPlease call";
    // Of the four UIDs only 5 fits. 4294967296 is one more than 32 bits hold and would turn into 0
    // if cut; 18446744073709551615 is the largest 64-bit number, and the last one exceeds even
    // that. The FETCH at R5 must therefore name 5 alone.
    const QList<QByteArray> script = SignOn()
        + QList<QByteArray>{"C: R3 NOOP", "S: R3 OK", "C: R4 " + PhoneSearch,
                            "S: * SEARCH 4294967296 5 18446744073709551615 99999999999999999999999", "S: R4 OK",
                            "C: R5 UID FETCH 5 " + HeaderFetch}
        + GoodFetchAnswer(3)
        + QList<QByteArray>{"C: R6 UID FETCH 5 (UID BODY[])",
                            "S: * 1 FETCH (UID 5 BODY[] {" + QByteArray::number(body.size()) + "}", "P: " + body + ")\r\n",
                            "S: R6 OK"};
    FakeImapServer server({script}, Trusted());
    writeProfile(server.port());
    MailUser user;
    ASSERT_EQ(signOn(user), 0);
    ASSERT_NO_THROW(user.messages.Fetch());
    ASSERT_EQ(user.messages.MsgCount(), 1) << qPrintable(server.problems().join(QLatin1Char('\n')));
    user.messages.SetMsgIndex(0);
    EXPECT_EQ(user.messages.MsgID(), QStringLiteral("7.5"));
    // Reading the note is what sends R6: the listing fetched headers only. R6 asks for BODY[]
    // without PEEK, which by the protocol also marks the message as read on the server.
    EXPECT_EQ(user.messages.MsgNoteText(), QStringLiteral("Please call"));
    EXPECT_EQ(server.problems(), QStringList());
}

// The server was restarted with a new password for Bob: the program's connection is gone,
// and the next one is refused.
TEST_F(ImapFaults, ARefusedSignOnClosesTheConnectionAndEveryLaterOperationReportsIt)
{
    // After the refusal the script only waits, so the server leaves the connection open and it is
    // up to the client to close it.
    const QList<QByteArray> refused = {"S: * OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN IDLE] fake ready",
                                       "C: R1 AUTHENTICATE PLAIN " + PlainResponse(),
                                       "S: R1 NO [AUTHENTICATIONFAILED] Authentication failed.", "W"};
    // The first connection ends right after the sign-on, so the next operation has to connect
    // again and meets the refusal.
    FakeImapServer server({SignOn("IMAP4rev1 SASL-IR AUTH=PLAIN UIDPLUS IDLE") + QList<QByteArray>{"X"}, refused}, Trusted());
    writeProfile(server.port());
    MailUser user;
    ASSERT_EQ(signOn(user), 0);
    const std::shared_ptr<MailBackend> mail = SessionBackend(user.session.SessionID());
    // Two commands, the sign-on and the SELECT, mean that the first script has reached its close.
    // qWaitFor keeps events running meanwhile, which a plain sleep would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted() == 1 && server.received().size() == 2; }, 20000));
    QTest::qWait(200);  // the server's close arrives

    OutgoingMessage message;
    message.subject = QStringLiteral("PHONE: x");
    message.recipients = {MailRecipient{QStringLiteral("Ann"), QStringLiteral("ann@example.test")}};
    // The order matters: the first fetch meets the refusal, and the others must report the same
    // error from what the client remembers. The functions capture by reference and run while mail
    // and message still exist.
    const struct {
        const char *what;
        std::function<void()> operation;
    } rows[] = {
        {"the fetch that meets the refusal", [&] { mail->fetch(QString::fromUtf16(PhoneMessageClass)); }},
        {"a second fetch", [&] { mail->fetch(QString::fromUtf16(PhoneMessageClass)); }},
        {"reading a message", [&] { mail->readNoteText(QStringLiteral("7.5"), true); }},
        {"saving one", [&] { mail->save(QStringLiteral("7.5"), message); }},
        {"deleting one", [&] { mail->remove(QStringLiteral("7.5")); }},
        {"a forced delivery", [&] { mail->downloadMail(); }},
        {"sending", [&] { mail->send(message); }},
        {"watching the inbox", [&] { mail->watchInbox({[] {}, [](const QString &) {}, {}}); }},
    };
    for (const auto &row : rows) {
        try {
            row.operation();
            ADD_FAILURE() << row.what << ": no error";
        } catch (const MailError &error) {
            // Even operations that normally fail in their own way, such as reading or sending,
            // must give the logon error, with the server's words in the description.
            EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure) << row.what << ": " << qPrintable(error.description());
            EXPECT_TRUE(error.description().contains(QLatin1String("refused the sign-on of bob: [AUTHENTICATIONFAILED]")))
                << row.what << ": " << qPrintable(error.description());
        }
    }
    // The server was only waiting, so it can finish only if the client closed the connection.
    ASSERT_TRUE(server.finish()) << "the refused connection is closed";
    // Eight operations, but just one connection after the first: a refused password must not be
    // offered again by each of them.
    EXPECT_EQ(server.accepted(), 2) << "the refused password is not tried again";
    const QList<QByteArray> received = server.received();
    ASSERT_FALSE(received.isEmpty());
    // The sign-on has to be the last thing sent; not even a closing command may follow the
    // refusal.
    EXPECT_TRUE(received.last().startsWith("R1 AUTHENTICATE PLAIN")) << "sent after the refusal: " << received.last().constData();
    EXPECT_EQ(server.problems(), QStringList());
}

} // namespace

namespace {

// A server without AUTH=PLAIN, SASL-IR or LITERAL+ still takes the sign-on, each in the form
// the protocol gives it; a class that is not ASCII is searched for in UTF-8.
TEST_F(ImapFaults, ServersWithoutTheCommonExtensionsGetCommandsTheyCanRead)
{
    // The name has 13 characters, two of them outside ASCII and two bytes long in UTF-8, which
    // makes 15 bytes. A literal counts bytes, so the search announces {15.
    const QByteArray Class = QStringLiteral("IPM.Téléphone").toUtf8();
    // Left without its closing brace, because each row ends it with "}" or "+}" depending on the
    // server.
    const QByteArray Search = "R4 UID SEARCH CHARSET UTF-8 UNDELETED HEADER X-Message-Class {" + QByteArray::number(Class.size());
    // A quoted string can hold an escaped quote or backslash but no line break, so "two\nlines"
    // goes as a literal of 3 + 1 + 5 = 9 bytes. With {9} the client waits until the server agrees;
    // with {9+} it sends the bytes at once, which is only allowed where LITERAL+ is offered.
    // Without SASL-IR the PLAIN response cannot stand in the command and follows the server's "+".
    const struct {
        const char *what;
        const char *capabilities;
        QByteArray password;
        QList<QByteArray> signOn;  // up to the server's OK
        QByteArray sent;           // the first command, literals included
    } rows[] = {
        {"LOGIN where AUTH=PLAIN is not offered", "IMAP4rev1", Password,
         {"C: R1 LOGIN \"bob\" \"fake secret 7\""}, "R1 LOGIN \"bob\" \"fake secret 7\"\r\n"},
        {"a quote and a backslash escaped", "IMAP4rev1", "a\"b\\c", {"C: R1 LOGIN \"bob\" \"a\\\"b\\\\c\""},
         "R1 LOGIN \"bob\" \"a\\\"b\\\\c\"\r\n"},
        {"a line break as a literal the server first agrees to", "IMAP4rev1", "two\nlines",
         {"C: R1 LOGIN \"bob\" {9}"}, "R1 LOGIN \"bob\" {9}\r\ntwo\nlines\r\n"},
        {"a literal sent at once to a server with LITERAL+", "IMAP4rev1 LITERAL+", "two\nlines",
         {"C: R1 LOGIN \"bob\" {9+}"}, "R1 LOGIN \"bob\" {9+}\r\ntwo\nlines\r\n"},
        {"AUTHENTICATE PLAIN answering the continuation without SASL-IR", "IMAP4rev1 AUTH=PLAIN", Password,
         {"C: R1 AUTHENTICATE PLAIN", "S: + ", "C: " + PlainResponse()}, "R1 AUTHENTICATE PLAIN\r\n"},
    };
    for (const auto &row : rows) {
        const QByteArray capabilities = QByteArray(row.capabilities) + " UIDPLUS";
        const QByteArray search = Search + (capabilities.contains("LITERAL+") ? "+}" : "}");
        // The empty search result ends the fetch there, so the search is the last command of the
        // connection.
        const QList<QByteArray> fetchOfClass = {"C: R3 NOOP", "S: R3 OK", "C: " + search, "S: * SEARCH", "S: R4 OK"};
        // The reply to R1 already lists the capabilities, so the client need not ask for them and
        // the SELECT is R2.
        const QList<QByteArray> script = QList<QByteArray>{"S: * OK [CAPABILITY " + capabilities + "] fake ready"} + row.signOn
            + QList<QByteArray>{"S: R1 OK [CAPABILITY " + capabilities + "] signed on", "C: R2 SELECT INBOX",
                                "S: * OK [UIDVALIDITY 7] UIDs valid", "S: R2 OK selected"}
            + fetchOfClass;
        FakeImapServer server({script}, Trusted());
        writeProfile(server.port());
        MailUser user;
        QString description;
        // The fixture's own signOn always uses Password and the phone class, whereas here the
        // password differs by row and the class is set afterwards.
        ASSERT_EQ(ImapWorld::signOn(user, QStringLiteral("fake"), QString::fromUtf8(row.password), &description), 0)
            << row.what << ": " << qPrintable(description) << qPrintable(server.problems().join(QLatin1Char('\n')));
        user.messages.SetFetchMsgType(QString::fromUtf8(Class));
        EXPECT_NO_THROW(user.messages.Fetch()) << row.what;
        EXPECT_EQ(server.problems(), QStringList()) << row.what;
        const QList<QByteArray> received = server.received();
        ASSERT_FALSE(received.isEmpty()) << row.what;
        // A command is recorded together with its literal bytes, so this shows that the password
        // arrived unchanged. In the AUTHENTICATE row the Base64 answer is a separate entry, and
        // the first one is the bare command.
        EXPECT_EQ(received.first(), row.sent) << row.what;
        // The class follows as raw UTF-8 after the announcement, neither quoted nor encoded, and
        // the line end after it completes the command.
        EXPECT_EQ(received.last(), search + "\r\n" + Class + "\r\n") << row.what;
    }
}

} // namespace
