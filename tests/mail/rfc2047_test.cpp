// Encoded words (RFC 2047) in the headers the post office writes: subjects and display names
// come back exactly, each word holds whole characters and no line is longer than the RFC allows.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "mail/mapi/mailbackend.h"
#include "mail/mime/mimemessage.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

// The header's lines as the file has them (the first with its name).
QList<QByteArray> HeaderLines(const QByteArray &message, const QByteArray &name)
{
    // A line that begins with a space or tab continues the header above it, so the flag keeps its
    // value there. With "Subject: a", " b" and "From: c", asking for Subject gives the first two
    // lines. Only the part before the first empty line is searched, so note text cannot match.
    QList<QByteArray> lines;
    bool inside = false;
    for (const QByteArray &line : message.left(message.indexOf("\n\n")).split('\n')) {
        if (line.startsWith(name + ':'))
            inside = true;
        else if (!line.startsWith(' ') && !line.startsWith('\t'))
            inside = false;
        if (inside)
            lines.append(line);
    }
    return lines;
}

// Whether the payload of one encoded word is whole UTF-8 characters on its own.
bool WordHoldsWholeCharacters(const QByteArray &encoding, const QByteArray &payload)
{
    QByteArray bytes;
    if (encoding.toUpper() == "B") {
        bytes = QByteArray::fromBase64(payload);
    } else {
        // In the Q encoding "=" and two hex digits stand for one byte and "_" for a space:
        // "=C3=A9" gives the two bytes of é. The extra step of 2 passes over the digits.
        for (qsizetype i = 0; i < payload.size(); ++i) {
            if (payload[i] == '=') {
                bytes += QByteArray::fromHex(payload.mid(i + 1, 2));
                i += 2;
            } else {
                bytes += payload[i] == '_' ? ' ' : payload[i];
            }
        }
    }
    // Decoding replaces a broken sequence with U+FFFD, which encodes to other bytes than those
    // read. A word that ends after E6 9D, two of the three bytes of 東, therefore does not come
    // back the same.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The assertion returns from this function only; the caller goes on with its next text. It keeps a
// header that was not found from passing for want of lines to check.
void ExpectWellFormedWords(const QList<QByteArray> &lines, const QString &shows)
{
    ASSERT_FALSE(lines.isEmpty()) << qPrintable(shows);
    // Group 1 is the encoding and group 2 the payload, which ends at the next question mark.
    // Letter case is ignored, which is why WordHoldsWholeCharacters raises the encoding to upper
    // case.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?([BQ])\\?([^?]*)\\?="),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray &line : lines) {
        EXPECT_LE(line.size(), 76) << qPrintable(shows) << ": " << line.constData();
        // Latin-1 turns each byte into one character, so the captured lengths count bytes as the
        // file has them.
        for (auto match = word.globalMatch(QString::fromLatin1(line)); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            EXPECT_LE(found.capturedLength(0), 75) << qPrintable(shows);
            EXPECT_TRUE(WordHoldsWholeCharacters(found.captured(1).toLatin1(), found.captured(2).toLatin1()))
                << qPrintable(shows) << ": " << qPrintable(found.captured(0));
        }
    }
}

// The addresses stay fixed while subject and names vary, so a test can tell whether an odd name
// damages the address beside it.
QByteArray MessageWith(const QString &subject, const QString &fromName, const QString &toName)
{
    MimeFields fields;
    fields.from = MimeAddress{fromName, QStringLiteral("ann@postoffice")};
    fields.to = {MimeAddress{toName, QStringLiteral("bob@postoffice")}};
    fields.subject = subject;
    fields.noteText = QStringLiteral("n");
    fields.messageClass = QString::fromUtf16(PhoneMessageClass);
    fields.date = QDateTime::currentDateTime();
    return BuildMimeMessage(fields);
}

// A word of 75 characters leaves 63 for its payload, in base64 at most 60, or 45 bytes. Cutting
// the emoji text every 45 bytes would split a character: "PHONE: " and nine emoji take 43 bytes,
// and the tenth needs four more. The last text already looks like an encoded word and must still
// come back literally.
const QString Texts[] = {
    QString::fromUtf8("東京都千代田区丸の内一丁目九番二"),                 // 15 three-byte characters
    QStringLiteral("PHONE: ") + QString::fromUtf8("東京都千代田区丸の内一丁目九番二") + QStringLiteral("\t555"),
    QString(38, QLatin1Char('x')) + QStringLiteral("aa") + QString::fromUtf8("éa").repeated(30),
    QStringLiteral("PHONE: ") + QString::fromUtf8("é😀a東").repeated(20) + QStringLiteral("\t1"),
    QStringLiteral("PHONE: ") + QString::fromUtf8("😀").repeated(40),
    QStringLiteral("PHONE: Ann Lee\t555-1234"),
    QStringLiteral("=?UTF-8?B?SGk=?="),
};

TEST(EncodedWords, SubjectsHoldWholeCharactersWithinTheLineLimits)
{
    for (const QString &subject : Texts) {
        const QByteArray message = MessageWith(subject, QStringLiteral("Ann"), QStringLiteral("Bob"));
        const QList<QByteArray> lines = HeaderLines(message, "Subject");
        // The form and the round trip are checked apart, because a decoder that joins the bytes of
        // neighbouring words could restore a character that was split between them.
        ExpectWellFormedWords(lines, subject);
        EXPECT_EQ(DecodeHeaderText(ScanHeaders(message.constData(), message.size()).subject), subject) << qPrintable(subject);
    }
}

TEST(EncodedWords, DisplayNamesComeBackAsTheyWere)
{
    for (const QString &name : Texts) {
        // The cleaned name is what goes in and what is expected back, since cleaning may itself
        // change the text.
        const QString clean = CleanDisplayName(name);
        const QByteArray message = MessageWith(QStringLiteral("s"), clean, clean);
        for (const char *header : {"From", "To"})
            ExpectWellFormedWords(HeaderLines(message, header), QLatin1String(header) + QStringLiteral(": ") + clean);
        EXPECT_EQ(DecodeMailbox(ScanHeaders(message.constData(), message.size()).from).displayName, clean) << qPrintable(clean);
        EXPECT_EQ(DecodeMailbox(ScanHeaders(message.constData(), message.size()).from).address, QStringLiteral("ann@postoffice"));
    }
}

// A name that reads like an encoded word is the name, not "Hi": the receiver sees it, and a
// return receipt addressed to it resolves to its sender.
TEST_F(PostOfficeFixture, ANameThatLooksEncodedReachesTheReceiverAsItIs)
{
    const QString odd = QStringLiteral("=?UTF-8?B?SGk=?=");
    MailUser &ann = signOn(QStringLiteral("ann"), odd);
    // Bob signs on before Ann sends, because signing on puts him in the address book where his
    // name is looked up. Both references point into the fixture's users and hold until TearDown.
    MailUser &bob = signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    SendTo(ann.messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"),
           QString::fromUtf16(PhoneMessageClass));
    bob.messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
    bob.messages.Fetch();
    ASSERT_EQ(bob.messages.MsgCount(), 1);
    EXPECT_EQ(bob.messages.MsgOrigDisplayName(), odd);
    // The argument is read before SendTo starts composing on the same message set, so it still is
    // the received message's sender.
    SendTo(bob.messages, {bob.messages.MsgOrigDisplayName()}, QStringLiteral("1"), QString(), QStringLiteral("IPC.QVR.RgWellReceipt"));
    ann.messages.SetFetchMsgType(QStringLiteral("IPC.QVR.RgWellReceipt"));
    ann.messages.Fetch();
    // The receipt arrives only if the odd name resolved to Ann's address book entry.
    EXPECT_EQ(ann.messages.MsgCount(), 1);
}

} // namespace
