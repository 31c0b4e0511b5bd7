#include "mail/mime/mimemessage.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailerror.h"

namespace {

constexpr char ClassHeader[] = "X-Message-Class";

// Owns one GObject reference.
template <typename T>
struct GRef {
    T *p = nullptr;
    explicit GRef(T *object) : p(object) {}
    ~GRef() { if (p) g_object_unref(p); }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

bool IsCharacterStart(const QByteArray &bytes, qsizetype at)
{
    return at >= bytes.size() || (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80;
}

// The length of the longest run of whole characters from start that is at most limit bytes
// and, unless it reaches the end of the text, a multiple of multipleOf; 0 when there is none.
qsizetype WholeCharacters(const QByteArray &bytes, qsizetype start, qsizetype limit, int multipleOf)
{
    if (bytes.size() - start <= limit)
        return bytes.size() - start;
    for (qsizetype length = limit; length > 0; --length) {
        if (length % multipleOf == 0 && IsCharacterStart(bytes, start + length))
            return length;
    }
    return 0;
}

qsizetype OneCharacter(const QByteArray &bytes, qsizetype start)
{
    qsizetype length = 1;
    while (!IsCharacterStart(bytes, start + length))
        ++length;
    return length;
}

QByteArray QEncoded(const QByteArray &bytes)
{
    QByteArray encoded;
    for (const char c : bytes)
        encoded += '=' + QByteArray(1, c).toHex().toUpper();
    return encoded;
}

// Encoded words (RFC 2047) for a text: each word holds whole characters and is at most 75
// characters long, and the first fits on a header line after a name of firstLineTaken
// characters (76 in all). GMime joins the payloads of adjacent B words before decoding and
// stops at padding, so a B word is a multiple of three bytes unless it ends its run of B words;
// where whole characters cannot give that, a Q word of one character ends the run.
QList<QByteArray> EncodedWordList(const QString &text, int firstLineTaken)
{
    constexpr int LineLimit = 76;
    constexpr int WordLimit = 75;
    constexpr int Frame = 12;  // "=?UTF-8?B?" and "?="
    const QByteArray bytes = text.toUtf8();
    QList<QByteArray> words;
    qsizetype start = 0;
    bool runMustEnd = false;
    while (start < bytes.size()) {
        if (runMustEnd) {
            const qsizetype length = OneCharacter(bytes, start);
            words.append("=?UTF-8?Q?" + QEncoded(bytes.mid(start, length)) + "?=");
            start += length;
            runMustEnd = false;
            continue;
        }
        const int room = words.isEmpty() ? std::min(LineLimit - firstLineTaken - 1, WordLimit) : WordLimit;
        const qsizetype limit = (room - Frame) / 4 * 3;  // base64 makes 4 characters of 3 bytes
        qsizetype length = WholeCharacters(bytes, start, limit, 3);
        if (length == 0) {
            length = WholeCharacters(bytes, start, limit, 1);
            runMustEnd = length % 3 != 0;
        }
        words.append("=?UTF-8?B?" + bytes.mid(start, length).toBase64() + "?=");
        start += length;
    }
    return words;
}

// The raw value of a header of encoded words, one word a line.
QByteArray EncodedWords(const QString &text, int firstLineTaken)
{
    QByteArray raw;
    for (const QByteArray &word : EncodedWordList(text, firstLineTaken))
        raw += (raw.isEmpty() ? " " : "\n ") + word;
    return raw + "\n";
}

bool NeedsEncodedWords(const QString &name)
{
    // Left as it is, a name that reads like encoded words would be decoded into another name.
    if (name.contains(QLatin1String("=?")))
        return true;
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

// The raw value of an address header, one mailbox a line: a name that needs it in encoded words,
// folded so that no line passes 76 characters, else as GMime quotes it.
QByteArray AddressHeaderValue(const QList<MimeAddress> &mailboxes, int headerNameLength)
{
    constexpr int LineLimit = 76;
    QByteArray raw;
    for (const MimeAddress &mailbox : mailboxes) {
        const QString name = CleanDisplayName(mailbox.displayName);
        if (!raw.isEmpty())
            raw += ",\n";
        const qsizetype lineStart = raw.size() - (raw.isEmpty() ? headerNameLength : 0);
        if (!NeedsEncodedWords(name)) {
            InternetAddress *address = internet_address_mailbox_new(utf8(name).constData(), utf8(mailbox.address).constData());
            char *text = internet_address_to_string(address, nullptr, FALSE);
            raw += ' ' + QByteArray(text);
            g_free(text);
            g_object_unref(address);
            continue;
        }
        const QList<QByteArray> words = EncodedWordList(name, raw.isEmpty() ? headerNameLength : 0);
        raw += ' ' + words.join("\n ");
        const QByteArray angled = '<' + utf8(mailbox.address) + '>';
        const qsizetype lastLine = raw.lastIndexOf('\n') < lineStart ? lineStart : raw.lastIndexOf('\n') + 1;
        raw += (raw.size() - lastLine + 1 + angled.size() <= LineLimit ? " " : "\n ") + angled;
    }
    return raw + "\n";
}

void SetAddressHeader(GMimeMessage *message, const char *name, const QList<MimeAddress> &mailboxes)
{
    GMimeHeader *header = g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), name);
    if (header && !mailboxes.isEmpty())
        g_mime_header_set_raw_value(header, AddressHeaderValue(mailboxes, int(qstrlen(name)) + 1).constData());
}

void SetEncodedSubject(GMimeMessage *message, const QString &subject)
{
    g_mime_message_set_subject(message, utf8(subject).constData(), "utf-8");
    if (subject.isEmpty())
        return;
    GMimeHeader *header = g_mime_header_list_get_header(
        g_mime_object_get_header_list(GMIME_OBJECT(message)), "Subject");
    if (header)
        g_mime_header_set_raw_value(header, EncodedWords(subject, int(qstrlen("Subject:"))).constData());
}

// The text as UTF-8 bytes, exactly: GMime's own text setter would pick the narrowest charset
// (Latin-1 for "Grüße") and convert to it.
void SetBase64Text(GMimeTextPart *part, const QString &text)
{
    const QByteArray bytes = utf8(text);
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), bytes.size()));
    GRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.p);
    // The note text is plain text, whatever the part said it was (or failed to say).
    GRef<GMimeContentType> type(g_mime_content_type_new("text", "plain"));
    g_mime_object_set_content_type(GMIME_OBJECT(part), type.p);
    g_mime_text_part_set_charset(part, "utf-8");
    g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_BASE64);
}

QByteArray Serialize(GMimeMessage *message)
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, stream.p);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.p));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
}

GMimeMessage *Parse(const QByteArray &stored)
{
    EnsureGMime();
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(stored.constData(), stored.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    return g_mime_parser_construct_message(parser.p, nullptr);
}

GMimeTextPart *FirstTextPart(GMimeObject *object)
{
    if (!object)
        return nullptr;
    if (GMIME_IS_TEXT_PART(object))
        return GMIME_TEXT_PART(object);
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) {
            if (GMimeTextPart *found = FirstTextPart(g_mime_multipart_get_part(multipart, i)))
                return found;
        }
    }
    return nullptr;
}

// Text is CR LF in canonical form; mail stored by other programs often has bare LF.
QString WithCrLf(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 32);
    QChar previous;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') && previous != QLatin1Char('\r'))
            result += QLatin1Char('\r');
        result += c;
        previous = c;
    }
    return result;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool NameIs(const char *line, qsizetype nameLength, const char *name)
{
    return qstrlen(name) == static_cast<uint>(nameLength) && qstrnicmp(line, name, nameLength) == 0;
}

QList<MimeAddress> MailboxesOf(InternetAddressList *list)
{
    QList<MimeAddress> mailboxes;
    const int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        mailboxes.append(MimeAddress{QString::fromUtf8(internet_address_get_name(address)),
                                     QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))});
    }
    return mailboxes;
}

} // namespace

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray BuildMimeMessage(const MimeFields &fields)
{
    EnsureGMime();
    GRef<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.p, GMIME_ADDRESS_TYPE_FROM,
                               utf8(CleanDisplayName(fields.from.displayName)).constData(),
                               utf8(fields.from.address).constData());
    for (const MimeAddress &to : fields.to)
        g_mime_message_add_mailbox(message.p, GMIME_ADDRESS_TYPE_TO,
                                   utf8(CleanDisplayName(to.displayName)).constData(),
                                   utf8(to.address).constData());
    SetAddressHeader(message.p, "From", {fields.from});
    SetAddressHeader(message.p, "To", fields.to);
    SetEncodedSubject(message.p, fields.subject);
    GDateTime *date = g_date_time_new_from_unix_local(fields.date.toSecsSinceEpoch());
    g_mime_message_set_date(message.p, date);
    g_date_time_unref(date);
    if (!fields.messageId.isEmpty())
        g_mime_message_set_message_id(message.p, utf8(fields.messageId).constData());
    if (!fields.messageClass.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(message.p), ClassHeader,
                                 utf8(CleanDisplayName(fields.messageClass)).constData(), nullptr);

    GRef<GMimeTextPart> body(g_mime_text_part_new_with_subtype("plain"));
    SetBase64Text(body.p, fields.noteText);
    g_mime_message_set_mime_part(message.p, GMIME_OBJECT(body.p));
    return Serialize(message.p);
}

namespace {

// The delivery headers of the stored message (Return-Path, Received, Delivered-To) as it has
// them, each line ended by LF: where it came from and how, which a save must not lose. A header
// with control characters or a line of blanks in it (which could end or split the header block)
// is left out whole.
QByteArray DeliveryHeaders(const QByteArray &stored)
{
    QByteArray kept;
    QByteArray header;  // the lines of the header being read, each ended by LF
    bool keeping = false;
    const auto sound = [](const QByteArray &line) {
        return std::all_of(line.begin(), line.end(), [](char c) { return c == '\t' || (uchar(c) >= 0x20 && c != 0x7f); })
            && std::any_of(line.begin(), line.end(), [](char c) { return !IsBlank(c); });
    };
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = stored.indexOf('\n', pos);
        QByteArray line = end < 0 ? QByteArray() : stored.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        // A header block without its end keeps nothing of its last header.
        if (end < 0 || line.isEmpty() || !IsBlank(line[0])) {
            if (keeping && end >= 0)
                kept += header;
            if (end < 0 || line.isEmpty())
                return kept;
            QByteArray name = line.left(std::max<qsizetype>(line.indexOf(':'), 0));
            while (!name.isEmpty() && IsBlank(name.back()))
                name.chop(1);
            name = name.toLower();
            keeping = name == "return-path" || name == "received" || name == "delivered-to";
            header.clear();
        }
        pos = end + 1;
        keeping = keeping && sound(line);
        if (keeping)
            header += line + '\n';
    }
}

} // namespace

QByteArray ReplaceSubjectAndNoteText(const QByteArray &stored, const QString &subject,
                                     const QString &noteText)
{
    // The message is built anew from what identifies it (sender, recipients, date, identifier,
    // class): whatever shape the stored file had, the saved one is well formed.
    GRef<GMimeMessage> message(Parse(stored));
    if (!message.p)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The stored message cannot be read"));
    MimeFields fields;
    const QList<MimeAddress> from = MailboxesOf(g_mime_message_get_from(message.p));
    if (!from.isEmpty())
        fields.from = from.first();
    fields.to = MailboxesOf(g_mime_message_get_to(message.p));
    fields.subject = subject;
    fields.noteText = noteText;
    fields.messageClass = QString::fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message.p), ClassHeader)).trimmed();
    GDateTime *date = g_mime_message_get_date(message.p);
    fields.date = date ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)) : QDateTime::currentDateTime();
    fields.messageId = QString::fromUtf8(g_mime_message_get_message_id(message.p));
    return DeliveryHeaders(stored) + BuildMimeMessage(fields);
}

QString NoteTextOf(const QByteArray &stored)
{
    GRef<GMimeMessage> message(Parse(stored));
    if (!message.p)
        return {};
    GMimeTextPart *part = FirstTextPart(g_mime_message_get_mime_part(message.p));
    if (!part || !g_mime_part_get_content(GMIME_PART(part)))
        return {};
    char *text = g_mime_text_part_get_text(part);
    QString result = WithCrLf(QString::fromUtf8(text));
    g_free(text);
    return result;
}

HeaderScan ScanHeaders(const char *data, qsizetype length)
{
    HeaderScan scan;
    QByteArray *current = nullptr;
    qsizetype pos = 0;
    while (pos < length) {
        const char *line = data + pos;
        const char *newline = static_cast<const char *>(memchr(line, '\n', length - pos));
        if (!newline)
            return scan;  // the block goes on past what was read
        qsizetype lineLength = newline - line;
        pos += lineLength + 1;
        if (lineLength > 0 && line[lineLength - 1] == '\r')
            --lineLength;
        if (lineLength == 0) {
            scan.complete = true;
            return scan;
        }
        if (IsBlank(line[0])) {
            if (current)
                current->append(line, lineLength);
            continue;
        }
        current = nullptr;
        const char *colon = static_cast<const char *>(memchr(line, ':', lineLength));
        if (!colon)
            continue;
        const qsizetype nameLength = colon - line;
        if (NameIs(line, nameLength, ClassHeader) && scan.messageClass.isNull())
            current = &scan.messageClass;
        else if (NameIs(line, nameLength, "Subject") && scan.subject.isNull())
            current = &scan.subject;
        else if (NameIs(line, nameLength, "From") && scan.from.isNull())
            current = &scan.from;
        if (current)
            *current = QByteArray(colon + 1, lineLength - nameLength - 1);
    }
    return scan;
}

QString DecodeHeaderText(const QByteArray &raw)
{
    EnsureGMime();
    QByteArray value = raw;
    while (!value.isEmpty() && IsBlank(value.front()))
        value.remove(0, 1);
    char *decoded = g_mime_utils_header_decode_text(nullptr, value.constData());
    QString text = QString::fromUtf8(decoded);
    g_free(decoded);
    return text;
}

MimeAddress DecodeMailbox(const QByteArray &raw)
{
    EnsureGMime();
    MimeAddress result;
    InternetAddressList *list = internet_address_list_parse(nullptr, raw.constData());
    if (!list)
        return result;
    if (internet_address_list_length(list) > 0) {
        InternetAddress *address = internet_address_list_get_address(list, 0);
        result.displayName = QString::fromUtf8(internet_address_get_name(address));
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            result.address = QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    g_object_unref(list);
    return result;
}
