#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <stdexcept>

// One item of an IMAP response: an atom, a number, a string (quoted or literal), NIL or a
// parenthesised list.
struct ImapValue {
    enum Kind { Atom, Number, String, Nil, List };
    Kind kind = Nil;
    QByteArray text;         // atom, number or string
    QList<ImapValue> items;  // list

    bool isAtom(const char *name) const;
    // The text of an atom, number or string; empty for NIL and lists.
    QByteArray toBytes() const { return kind == List ? QByteArray() : text; }
    quint64 toNumber(bool *ok = nullptr) const;
};

// One whole response of the server.
struct ImapResponse {
    enum Type { Untagged, Tagged, Continuation };
    Type type = Untagged;
    QByteArray tag;           // tagged responses only
    QByteArray status;        // OK, NO, BAD, BYE or PREAUTH, upper case; empty for data
    QList<ImapValue> code;    // the response code in brackets, as items: "APPENDUID 38505 3955"
    QByteArray text;          // the human-readable text of a status or continuation
    QList<ImapValue> data;    // the items of a data response: "5", "FETCH", (...)

    // The name of a data response: "EXISTS" for "* 5 EXISTS", "CAPABILITY" for "* CAPABILITY ..."
    QByteArray name() const;
};

// What makes a server's response one that the client will not take.
class ImapProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Cuts the bytes that arrive from an IMAP server into responses, however they are split:
// a literal ({n} CR LF and n bytes) belongs to the response around it. Bounded: a response
// longer, deeper or with a longer line than the limits is refused rather than buffered.
class ImapParser
{
public:
    struct Limits {
        qsizetype maxResponse = 256 * 1024 * 1024;  // a whole response, literals included
        qsizetype maxLine = 1024 * 1024;            // text between literals
        int maxDepth = 32;                          // nested lists
    };

    ImapParser() = default;
    explicit ImapParser(Limits limits) : m_limits(limits) {}

    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The next whole response, if one has arrived. Throws ImapProtocolError for a response
    // that breaks the grammar or the limits; the parser is then of no further use.
    std::optional<ImapResponse> next();
    // Bytes received that do not yet make a whole response.
    qsizetype pending() const { return m_buffer.size() - m_start; }

    // Parses one whole response (its CR LF included).
    static ImapResponse parse(const QByteArray &response, const Limits &limits);

private:
    // Finds where the response starting at m_start ends; -1 while it is incomplete.
    qsizetype scan();

    Limits m_limits;
    QByteArray m_buffer;
    qsizetype m_start = 0;     // first byte of the response being collected
    qsizetype m_scanned = 0;   // how far it has been scanned
    qsizetype m_lineStart = 0; // start of the text after the last literal
    bool m_failed = false;
};

// An IMAP string for a command, made in a buffer of type Text (QByteArray, or SecretBytes for
// a secret): a quoted string where that is possible, else nothing (the caller sends a literal).
template <typename Text>
std::optional<Text> ImapQuotedAs(QByteArrayView text)
{
    Text quoted;
    quoted.append('"');
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return std::nullopt;
        if (c == '"' || c == '\\')
            quoted.append('\\');
        quoted.append(c);
    }
    quoted.append('"');
    return quoted;
}

inline std::optional<QByteArray> ImapQuoted(const QByteArray &text)
{
    return ImapQuotedAs<QByteArray>(text);
}
