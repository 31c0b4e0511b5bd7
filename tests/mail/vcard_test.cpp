// The address book file of an IMAP profile: vCards as address books write them.
#include <gtest/gtest.h>

#include "mail/imap/vcard.h"
#include "qtprint.h"

namespace {

// Each row is read by ReadVCards and its entries are joined into "name <address>" strings, so one
// list comparison checks names, addresses, their order and their number. An empty expected list
// means the text must give no entry, as for a card without its END line. In the repeated row the
// two addresses differ only in letter case: one entry remains, with the first spelling.
TEST(VCard, EachAddressOfEachCardIsAnEntryUnderTheCardsName)
{
    const struct {
        const char *what;
        // Bytes rather than QString, because the reader has to decode them: "J=FCrgen" is Latin-1,
        // the folded row is UTF-8. The last row passes its length because it starts with a zero
        // byte, at which a plain C string would end.
        QByteArray text;
        QStringList expected;  // "display name <address>"
    } rows[] = {
        {"3.0 with two addresses", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL;TYPE=work:ann@example.test\r\n"
                                   "EMAIL;TYPE=home:ann.lee@home.test\r\nEND:VCARD\r\n",
         {"Ann Lee <ann@example.test>", "Ann Lee <ann.lee@home.test>"}},
        {"4.0 with a group and escapes", "BEGIN:VCARD\nVERSION:4.0\nFN:Roe\\, Bob\nitem1.EMAIL;PREF=1:bob@example.test\nEND:VCARD\n",
         {"Roe, Bob <bob@example.test>"}},
        {"folded lines", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ørsted-\r\n Ковалёва\r\nEMAIL:zoe@exa\r\n\tmple.test\r\nEND:VCARD\r\n",
         {QString::fromUtf8("Zoë Ørsted-Ковалёва <zoe@example.test>")}},
        {"2.1 quoted-printable in Latin-1", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen =\r\nM=FCller\r\n"
                                            "EMAIL;INTERNET:jm@example.test\r\nEND:VCARD\r\n",
         {QString::fromUtf8("Jürgen Müller <jm@example.test>")}},
        {"no FN: the name from N", "BEGIN:VCARD\r\nN:Marsh;Ann;;Dr.;\r\nEMAIL:amarsh@example.test\r\nEND:VCARD\r\n",
         {"Dr. Ann Marsh <amarsh@example.test>"}},
        {"no name at all: the address", "BEGIN:VCARD\r\nEMAIL:mailto:x@example.test\r\nEND:VCARD\r\n", {"x@example.test <x@example.test>"}},
        {"a card without address, and one repeated", "BEGIN:VCARD\r\nFN:Nobody\r\nTEL:555\r\nEND:VCARD\r\n"
                                                    "BEGIN:VCARD\r\nFN:Twice\r\nEMAIL:t@example.test\r\nEMAIL:T@example.test\r\nEND:VCARD\r\n",
         {"Twice <t@example.test>"}},
        {"names and addresses that would break a header",
         "BEGIN:VCARD\r\nFN:Eve\\nBcc: all@example.test\r\nEMAIL:eve@example.test\\nbad\r\nEMAIL:eve@example.test\r\nEND:VCARD\r\n",
         {"Eve Bcc: all@example.test <eve@example.test>"}},
        {"lines outside cards and an unclosed card", "FN:Stray\r\nEMAIL:stray@example.test\r\nBEGIN:VCARD\r\nFN:Open\r\nEMAIL:o@example.test\r\n", {}},
        {"not a vCard at all", QByteArray("\x00\xff garbage\n:\n;;;\n", 16), {}},
    };
    for (const auto &row : rows) {
        QStringList entries;
        for (const AddressEntry &entry : ReadVCards(row.text)) {
            entries.append(entry.displayName + QStringLiteral(" <") + entry.address + QLatin1Char('>'));
            // The joined string leaves out name, so it is checked here: it is the address even
            // when the card gives a display name.
            EXPECT_EQ(entry.name, entry.address) << row.what;
        }
        EXPECT_EQ(entries, row.expected) << row.what;
    }
}

} // namespace
