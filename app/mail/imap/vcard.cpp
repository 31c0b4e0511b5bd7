/*
 * Turns vCard text into address book entries. Folded lines are joined first, then each line is
 * split into name, parameters and value; ReadVCards gathers the names and addresses of the card it
 * is in and makes entries of them only at the card's END. The values it gathers go through
 * ValueText, which needs the parameters to know how the bytes are encoded.
 */
#include "mail/imap/vcard.h"

#include <QStringDecoder>

#include "mail/mime/mimemessage.h"

namespace {

struct Property {
    QByteArray name;                 // upper case, without a group
    QList<QByteArray> parameters;    // as written: "TYPE=work", "ENCODING=QUOTED-PRINTABLE"
    QByteArray value;
};

// Joins folded lines: a line starting with a blank or TAB continues the one before; a
// quoted-printable value of 2.1 continues after a soft line break ("=" at the end).
QList<QByteArray> UnfoldedLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the one blank that marks the fold is dropped: "FN:Ann" followed by a line of two
        // blanks and "Lee" gives "FN:Ann Lee".
        if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
            continue;
        }
        // The encoding is checked because a base64 value can end in "=" as well, and there it is
        // no line break.
        if (!lines.isEmpty() && lines.last().endsWith('=') && lines.last().toUpper().contains("QUOTED-PRINTABLE")) {
            lines.last().chop(1);
            lines.last() += line;
            continue;
        }
        lines.append(line);
    }
    return lines;
}

Property Parse(const QByteArray &line)
{
    Property property;
    // The value starts after the first colon outside a quoted parameter.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line without a colon gives an empty name, which no branch of ReadVCards matches.
    if (colon < 0)
        return property;
    const QList<QByteArray> head = line.left(colon).split(';');
    QByteArray name = head.first().trimmed().toUpper();
    // A group stands before a dot: "item1.EMAIL" becomes "EMAIL".
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    property.name = name;
    property.parameters = head.mid(1);
    property.value = line.mid(colon + 1);
    return property;
}

bool HasParameter(const Property &property, const QByteArray &wanted)
{
    // Finds both the bare "QUOTED-PRINTABLE" that 2.1 allows and "ENCODING=QUOTED-PRINTABLE".
    // wanted must be in upper case, as the parameter is raised to it before comparing.
    for (const QByteArray &parameter : property.parameters) {
        if (parameter.trimmed().toUpper() == wanted || parameter.trimmed().toUpper().endsWith("=" + wanted))
            return true;
    }
    return false;
}

QByteArray Charset(const Property &property)
{
    for (const QByteArray &parameter : property.parameters) {
        const QByteArray upper = parameter.trimmed().toUpper();
        if (upper.startsWith("CHARSET="))
            return parameter.trimmed().mid(8);
    }
    return "UTF-8";
}

// The text of a value: quoted-printable and charset of 2.1 undone, escapes of 3.0 and 4.0.
QString ValueText(const Property &property)
{
    // The order matters: quoted-printable gives bytes, and only together do they give characters,
    // as "=C3=B6" is one letter in UTF-8. Escapes come last, on the decoded text.
    QByteArray bytes = property.value;
    if (HasParameter(property, "QUOTED-PRINTABLE")) {
        QByteArray decoded;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // An "=" too near the end, or before something that is no hex number, is kept as it
            // stands.
            if (bytes[i] == '=' && i + 2 < bytes.size()) {
                bool ok = false;
                const int byte = bytes.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    decoded.append(static_cast<char>(byte));
                    i += 2;
                    continue;
                }
            }
            decoded.append(bytes[i]);
        }
        bytes = decoded;
    }
    QStringDecoder decoder(Charset(property).constData());
    // A charset that Qt does not know is read as UTF-8.
    QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash gives way to the character after it, so "\," reads ","; "\n" becomes a
        // blank, which keeps the text on one line. A backslash at the very end stays.
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            result.append(next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char(' ')) : next);
            continue;
        }
        result.append(text[i]);
    }
    return result;
}

// "Family;Given;Additional;Prefix;Suffix" as a person's name reads.
QString NameFromN(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    QStringList ordered;
    // Prefix, given, additional, family, suffix: "Lee;Ann;;Dr." gives "Dr. Ann Lee", as empty and
    // absent parts are passed over.
    for (int index : {3, 1, 2, 0, 4}) {
        if (index < parts.size() && !parts[index].trimmed().isEmpty())
            ordered.append(parts[index].trimmed());
    }
    return ordered.join(QLatin1Char(' '));
}

} // namespace

QList<AddressEntry> ReadVCards(const QByteArray &text)
{
    QList<AddressEntry> entries;
    bool inCard = false;
    QString formatted;
    QString name;
    QStringList addresses;
    for (const QByteArray &line : UnfoldedLines(text)) {
        const Property property = Parse(line);
        // A BEGIN starts afresh, so a card cut off before its END gives no entries and its names
        // do not carry over into the next.
        if (property.name == "BEGIN" && property.value.trimmed().toUpper() == "VCARD") {
            inCard = true;
            formatted.clear();
            name.clear();
            addresses.clear();
        } else if (property.name == "END" && property.value.trimmed().toUpper() == "VCARD" && inCard) {
            inCard = false;
            QString shown = CleanDisplayName(formatted);
            if (shown.isEmpty())
                shown = CleanDisplayName(name);
            for (const QString &address : std::as_const(addresses))
                entries.append(AddressEntry{address, shown.isEmpty() ? address : shown, address});
        } else if (!inCard) {
            continue;
        } else if (property.name == "FN") {
            formatted = ValueText(property);
        } else if (property.name == "N") {
            name = NameFromN(ValueText(property));
        } else if (property.name == "EMAIL") {
            // CleanDisplayName changes an address with control characters but leaves a single
            // blank inside, hence the separate test for it below. Doubles are dropped within a
            // card, whatever their case; the same address on two cards gives two entries.
            QString address = ValueText(property).trimmed();
            if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                address = address.mid(7);
            // An address with a blank or a line break is no address.
            if (address.contains(QLatin1Char('@')) && CleanDisplayName(address) == address && !address.contains(QLatin1Char(' '))
                && !addresses.contains(address, Qt::CaseInsensitive))
                addresses.append(address);
        }
    }
    return entries;
}
