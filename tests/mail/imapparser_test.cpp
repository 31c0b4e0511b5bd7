// The IMAP response grammar as servers speak it: literals, quoted strings, NIL, nested lists,
// untagged responses between and during commands, and what a server must not be able to do
// to the client (unbounded, malformed or cut-off responses).
#include <gtest/gtest.h>

#include "mail/imap/imapparser.h"

namespace {

// A string literal with its NUL bytes.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the NUL that ends the literal, so N - 1 keeps just the written bytes. "a\0b" has N
    // = 4 and gives 3 bytes; a constructor taking only a pointer would stop after the "a".
    return QByteArray(text, N - 1);
}

// Declared ahead because the two overloads call each other: a list value renders its items through
// this one, which renders each item through the one below.
QByteArray Render(const QList<ImapValue> &values);

QByteArray Render(const ImapValue &value)
{
    // The marks keep the kinds apart in the expected texts: 17 as a number reads #17, as a string
    // "17", as an atom plain 17. String contents are not escaped again, so a string holding a "b"
    // reads "a "b"".
    switch (value.kind) {
    case ImapValue::Atom:
        return value.text;
    case ImapValue::Number:
        return '#' + value.text;
    case ImapValue::String:
        return '"' + value.text + '"';
    case ImapValue::Nil:
        return "NIL";
    case ImapValue::List:
        return '(' + Render(value.items) + ')';
    }
    return {};
}

QByteArray Render(const QList<ImapValue> &values)
{
    QByteArray text;
    for (const ImapValue &value : values)
        text += (text.isEmpty() ? "" : " ") + Render(value);
    return text;
}

// "type tag status [code] 'text' data"
QByteArray Render(const ImapResponse &response)
{
    QByteArray text = response.type == ImapResponse::Tagged ? "T:" + response.tag
        : response.type == ImapResponse::Untagged            ? QByteArray("*")
                                                               : QByteArray("+");
    if (!response.status.isEmpty())
        text += ' ' + response.status;
    if (!response.code.isEmpty())
        text += " [" + Render(response.code) + ']';
    // The text is shown even when empty wherever a status or continuation may carry one, so "R2
    // OK" becomes T:R2 OK ''. Plain data such as "* 5 EXISTS" has no status and gets no quotes.
    if (!response.status.isEmpty() || response.type == ImapResponse::Continuation)
        text += " '" + response.text + '\'';
    if (!response.data.isEmpty())
        text += ' ' + Render(response.data);
    return text;
}

// Renders the responses in the order the parser hands them out, fed either in one piece or one
// byte at a time. The input has to end with a complete response, or the check of pending() fails.
QList<QByteArray> ParseAll(const QByteArray &bytes, bool byteByByte)
{
    ImapParser parser;
    QList<QByteArray> rendered;
    // One feed can complete several responses, so next() is called until it returns nothing.
    const auto drain = [&] {
        while (auto response = parser.next())
            rendered.append(Render(*response));
    };
    if (byteByByte) {
        for (const char c : bytes) {
            // Single bytes put a chunk boundary at every possible place: between CR and LF, inside
            // a literal's size, in the middle of its data.
            parser.feed(&c, 1);
            drain();
        }
    } else {
        parser.feed(bytes);
        drain();
    }
    EXPECT_EQ(parser.pending(), 0);
    return rendered;
}

TEST(ImapParser, ResponsesReadTheSameHoweverTheyAreSplit)
{
    // These 24 bytes hold line ends, a parenthesis, quotes and something like a literal
    // announcement. Only counting the announced {24} bytes gets past them; a parser that looked
    // for syntax inside the literal would end it early.
    const QByteArray body = "Subject: a\r\n(x) {5}\r\n\"q\"";
    const struct {
        const char *what;
        QByteArray bytes;
        QList<QByteArray> expected;
    } rows[] = {
        {"greeting with capabilities", "* OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] Dovecot ready.\r\n",
         {"* OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] 'Dovecot ready.'"}},
        {"refusal with a code", "R1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
         {"T:R1 NO [AUTHENTICATIONFAILED] 'Authentication failed.'"}},
        {"status without text", "R2 OK\r\n", {"T:R2 OK ''"}},
        {"code with a list", "* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited\r\n",
         {"* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] 'Limited'"}},
        {"fetch with a literal that looks like a literal announcement",
         "* 3 FETCH (UID 17 FLAGS (\\Seen) INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" "
         "BODY[HEADER.FIELDS (FROM SUBJECT)] {" + QByteArray::number(body.size()) + "}\r\n" + body + ")\r\n",
         {"* #3 FETCH (UID #17 FLAGS (\\Seen) INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" "
          "BODY[HEADER.FIELDS (FROM SUBJECT)] \"" + body + "\")"}},
        {"quoted strings with escapes", "* LIST (\\HasNoChildren) \"\\\\\" \"a \\\"b\\\"\"\r\n",
         {"* LIST (\\HasNoChildren) \"\\\" \"a \"b\"\""}},
        {"NIL in any case", "* 1 FETCH (UID 2 BODY[] NIL X nil)\r\n", {"* #1 FETCH (UID #2 BODY[] NIL X NIL)"}},
        {"nested lists", "* 1 FETCH (BODYSTRUCTURE ((\"text\" \"plain\" NIL) (\"a\" (NIL))) UID 5)\r\n",
         {"* #1 FETCH (BODYSTRUCTURE ((\"text\" \"plain\" NIL) (\"a\" (NIL))) UID #5)"}},
        {"continuations", "+ go ahead\r\n+\r\n", {"+ 'go ahead'", "+ ''"}},
        {"untagged responses before the tagged one", "* 5 EXISTS\r\n* 1 EXPUNGE\r\n* SEARCH 4 9\r\nR3 OK done\r\n",
         {"* #5 EXISTS", "* #1 EXPUNGE", "* SEARCH #4 #9", "T:R3 OK 'done'"}},
        {"a bare LF ends a line", "* OK hi\n* BYE bye\n", {"* OK 'hi'", "* BYE 'bye'"}},
        {"empty literal and literal8 with a NUL", Bytes("* 1 FETCH (BODY[] {0}\r\n BINARY[1] ~{3}\r\na\0b)\r\n"),
         {Bytes("* #1 FETCH (BODY[] \"\" BINARY[1] \"a\0b\")")}},
        {"two literals in one response", "* 2 FETCH (BODY[1] {2}\r\nab BODY[2] {3}\r\ncd\n)\r\n",
         {"* #2 FETCH (BODY[1] \"ab\" BODY[2] \"cd\n\")"}},
        {"status words in lower case", "* ok [uidvalidity 3857529045] UIDs valid\r\n",
         {"* OK [uidvalidity #3857529045] 'UIDs valid'"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(ParseAll(row.bytes, false), row.expected) << row.what;
        EXPECT_EQ(ParseAll(row.bytes, true), row.expected) << row.what << " (byte by byte)";
    }
}

TEST(ImapParser, MalformedResponsesAreRefusedAndTheStreamStaysBroken)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } rows[] = {
        {"a tagged response that is not a status", "R1 FETCH (UID 5)\r\n"},
        {"a list that is not closed", "* 1 FETCH (UID 5\r\n"},
        {"a stray closing parenthesis", "* 1 FETCH )\r\n"},
        {"a quoted string that is not closed", "* 1 FETCH (UID \"abc\r\n"},
        {"an escape at the end of a quoted string", "* 1 FETCH (X \"abc\\\r\n"},
        {"a section that is not closed", "* 1 FETCH (BODY[HEADER\r\n"},
        {"a code that is not closed", "* OK [UIDVALIDITY 3\r\n"},
        {"an empty line", "\r\n"},
        {"an untagged response without data", "* \r\n"},
        {"a literal size that is no number", "* 1 FETCH (BODY[] {x}\r\nab)\r\n"},
        {"a literal size too large to count", "* 1 FETCH (BODY[] {99999999999999999999}\r\n"},
        {"a literal larger than the client takes", "* 1 FETCH (BODY[] {999999999999}\r\n"},
        {"lists nested too deeply", "* 1 FETCH " + QByteArray(100, '(') + QByteArray(100, ')') + "\r\n"},
    };
    // A new parser for each row, since one that has refused its input goes on refusing.
    for (const auto &row : rows) {
        ImapParser parser;
        parser.feed(row.bytes);
        EXPECT_THROW(parser.next(), ImapProtocolError) << row.what;
        // Nothing is fed in between, so the second throw shows that the error is remembered. After
        // a malformed response there is no reliable place to resume reading, and an empty result
        // here would look like a response still on its way.
        EXPECT_THROW(parser.next(), ImapProtocolError) << row.what << " (again)";
    }
}

TEST(ImapParser, ALineOrResponseBeyondTheLimitsIsRefusedBeforeItEnds)
{
    ImapParser::Limits limits;
    limits.maxLine = 1000;
    limits.maxResponse = 10000;

    ImapParser endless(limits);
    endless.feed("* 1 FETCH (BODY[] ");
    // Below the limit an unfinished line is no error: 18 bytes so far, and next() just has nothing
    // to give.
    EXPECT_FALSE(endless.next());
    endless.feed(QByteArray(2000, 'x'));
    // No line end has come, yet 2018 bytes are past maxLine. Waiting for the CRLF would let the
    // buffer grow for as long as the server sends.
    EXPECT_THROW(endless.next(), ImapProtocolError) << "a line without end";

    ImapParser manyLiterals(limits);
    manyLiterals.feed("* 1 FETCH (");
    for (int i = 0; i < 20; ++i)
        manyLiterals.feed("BODY[] {900}\r\n" + QByteArray(900, 'y'));
    // Each round adds 914 bytes, a line of 14 and a literal of 900, so no single line or literal
    // exceeds a limit. Only the sum, over 18000 bytes against a maxResponse of 10000, can cause
    // the refusal.
    EXPECT_THROW(manyLiterals.next(), ImapProtocolError) << "literals that add up past the limit";

    ImapParser announced(limits);
    announced.feed("* 1 FETCH (BODY[] {20000}\r\n");
    // Not one byte of the literal has been fed: the announced size alone is enough to refuse it.
    EXPECT_THROW(announced.next(), ImapProtocolError) << "a literal announced larger than the limit";
}

TEST(ImapParser, ACutOffResponseWaitsForTheRest)
{
    ImapParser parser;
    // Ten bytes are announced and three have come, so the cut lies inside the literal.
    parser.feed("* 1 FETCH (UID 5 BODY[] {10}\r\nabc");
    EXPECT_FALSE(parser.next());
    EXPECT_GT(parser.pending(), 0);
    // This piece brings the seven missing bytes, the end of the first response and a whole second
    // one. The first next() must leave the second response in place for the following call.
    parser.feed("defghij)\r\nR1 OK\r\n");
    const auto fetch = parser.next();
    ASSERT_TRUE(fetch);
    EXPECT_EQ(Render(*fetch), "* #1 FETCH (UID #5 BODY[] \"abcdefghij\")");
    const auto done = parser.next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->tag, "R1");
    EXPECT_EQ(parser.pending(), 0);
}

TEST(ImapParser, QuotedCommandStrings)
{
    EXPECT_EQ(ImapQuoted("IPM.QVRRingwell.PhoneMsg"), QByteArray("\"IPM.QVRRingwell.PhoneMsg\""));
    EXPECT_EQ(ImapQuoted("a\"b\\c"), QByteArray("\"a\\\"b\\\\c\""));
    // A quoted string cannot carry CR, LF or NUL, so there is no value instead of a broken
    // command; a line break let through would end the command early.
    EXPECT_FALSE(ImapQuoted("line\r\nbreak"));
    // The length 4 is given so that the NUL is part of the argument.
    EXPECT_FALSE(ImapQuoted(QByteArray("nul\0", 4)));
}

} // namespace
