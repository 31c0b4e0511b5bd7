/*
 * Cuts a server's byte stream into responses and parses each one, in two passes. feed() appends to
 * one buffer, and next() has scan() find where the oldest unread response ends, from line breaks
 * and announced literal sizes alone. Those bytes are copied out and given to parse(), which walks
 * them with a Reader. Both passes read literal sizes with code of their own, so a change to that
 * syntax belongs in LiteralAnnounced() and in Reader::literal(). After a protocol error next()
 * gives no more responses.
 */
#include "mail/imap/imapparser.h"

#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The size of a literal announced at the end of a line ("{123}" or "{123+}", "~{123}"), or -1.
qsizetype LiteralAnnounced(const char *line, qsizetype length)
{
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length < 3 || line[length - 1] != '}')
        return -1;
    qsizetype end = length - 1;
    if (line[end - 1] == '+')
        --end;
    // Walks back from the brace over the digits: in "BODY[] {12+}" end stops at the plus and start
    // at the 1, just after the opening brace.
    qsizetype start = end;
    while (start > 0 && IsDigit(line[start - 1]))
        --start;
    // Eighteen digits stay below 2^63, so the sum cannot overflow a 64-bit qsizetype. A longer
    // number counts as no literal here; the line then ends the response, and Reader::literal()
    // rejects the size when it reaches it.
    if (start == end || start == 0 || line[start - 1] != '{' || end - start > 18)
        return -1;
    qsizetype size = 0;
    for (qsizetype i = start; i < end; ++i)
        size = size * 10 + (line[i] - '0');
    return size;
}

// Reads the items of one response.
class Reader
{
public:
    // Keeps a pointer into the bytes and a reference to the limits, without copying, so both must
    // outlive the reader.
    Reader(const QByteArray &bytes, const ImapParser::Limits &limits)
        : m_data(bytes.constData()), m_size(bytes.size()), m_limits(limits)
    {
        // The response's final CR LF (or bare LF) is not part of its items.
        if (m_size > 0 && m_data[m_size - 1] == '\n')
            --m_size;
        if (m_size > 0 && m_data[m_size - 1] == '\r')
            --m_size;
    }

    bool atEnd() const { return m_pos >= m_size; }
    qsizetype position() const { return m_pos; }
    void setPosition(qsizetype pos) { m_pos = pos; }
    void skip() { ++m_pos; }
    char peek() const { return atEnd() ? '\0' : m_data[m_pos]; }

    void skipSpaces()
    {
        while (!atEnd() && m_data[m_pos] == ' ')
            ++m_pos;
    }

    // Up to the next blank (or the end); for tags and status words.
    QByteArray word()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_data[m_pos] != ' ')
            ++m_pos;
        return QByteArray(m_data + start, m_pos - start);
    }

    QByteArray rest()
    {
        skipSpaces();
        QByteArray text(m_data + m_pos, m_size - m_pos);
        m_pos = m_size;
        return text;
    }

    // Items up to the end of the response, or up to the closing bracket of a response code.
    QList<ImapValue> items(char closing)
    {
        QList<ImapValue> values;
        for (;;) {
            skipSpaces();
            // The end is tested before the closing character, since peek() gives '\0' there, which
            // equals closing when a data response is read.
            if (atEnd()) {
                if (closing != '\0')
                    fail("a response ends inside brackets or parentheses");
                return values;
            }
            if (peek() == closing) {
                ++m_pos;
                return values;
            }
            values.append(value(closing, 0));
        }
    }

    // The first character decides the kind. Each branch consumes at least one byte or throws,
    // which is what lets the loops in items() and list() finish.
    ImapValue value(char closing, int depth)
    {
        const char c = peek();
        if (c == '(')
            return list(depth + 1);
        if (c == '"')
            return quoted();
        if (c == '{' || (c == '~' && m_pos + 1 < m_size && m_data[m_pos + 1] == '{'))
            return literal();
        return atom(closing);
    }

    [[noreturn]] static void fail(const char *why)
    {
        throw ImapProtocolError(why);
    }

private:
    ImapValue list(int depth)
    {
        // The outermost list has depth 1, so with a maxDepth of 32 the 33rd nested list fails.
        // This bounds the recursion between value() and list().
        if (depth > m_limits.maxDepth)
            fail("lists nested too deeply");
        ++m_pos;  // (
        ImapValue result;
        result.kind = ImapValue::List;
        for (;;) {
            skipSpaces();
            if (atEnd())
                fail("a list is not closed");
            if (peek() == ')') {
                ++m_pos;
                return result;
            }
            // Inside a list the closing character is ')', even within a response code, so a ']'
            // there is an ordinary part of an atom.
            result.items.append(value(')', depth));
        }
    }

    ImapValue quoted()
    {
        ++m_pos;  // "
        ImapValue result;
        result.kind = ImapValue::String;
        for (;;) {
            if (atEnd())
                fail("a quoted string is not closed");
            char c = m_data[m_pos++];
            if (c == '"')
                return result;
            if (c == '\r' || c == '\n')
                fail("a quoted string holds a line break");
            if (c == '\\') {
                if (atEnd())
                    fail("a quoted string ends in an escape");
                // The byte after a backslash is taken as it is, so an escaped quote does not end
                // the string.
                c = m_data[m_pos++];
            }
            result.text.append(c);
        }
    }

    ImapValue literal()
    {
        if (peek() == '~')
            ++m_pos;
        ++m_pos;  // {
        qsizetype size = 0;
        int digits = 0;
        while (!atEnd() && IsDigit(peek())) {
            if (++digits > 18)
                fail("a literal is too long");
            size = size * 10 + (m_data[m_pos++] - '0');
        }
        if (digits == 0)
            fail("a literal has no size");
        if (peek() == '+')
            ++m_pos;
        if (peek() != '}')
            fail("a literal's size is not closed");
        ++m_pos;
        if (peek() == '\r')
            ++m_pos;
        if (peek() != '\n')
            fail("a literal's size is not followed by a line break");
        ++m_pos;
        // Comparing with the bytes left, rather than adding size to m_pos, keeps the test free of
        // overflow.
        if (size > m_limits.maxResponse || size > m_size - m_pos)
            fail("a literal is longer than the response");
        ImapValue result;
        result.kind = ImapValue::String;
        result.text = QByteArray(m_data + m_pos, size);
        m_pos += size;
        return result;
    }

    ImapValue atom(char closing)
    {
        const qsizetype start = m_pos;
        while (!atEnd()) {
            const char c = m_data[m_pos];
            if (c == ' ' || c == '(' || c == ')' || c == '\r' || c == '\n' || c == '"'
                || (c == ']' && closing == ']'))
                break;
            if (c == '[') {
                // A section (BODY[HEADER.FIELDS (FROM)]) belongs to its atom, blanks and all.
                const char *close = static_cast<const char *>(std::memchr(m_data + m_pos, ']', m_size - m_pos));
                if (!close)
                    fail("a section is not closed");
                // The atom goes on after the bracket, so "BODY[]<0>" stays one item.
                m_pos = close - m_data + 1;
                continue;
            }
            ++m_pos;
        }
        // A stray ')' consumes nothing; without this check the callers would loop on it for ever.
        if (m_pos == start)
            fail("an item the grammar does not know");
        ImapValue result;
        result.text = QByteArray(m_data + start, m_pos - start);
        bool digits = true;
        for (const char c : std::as_const(result.text))
            digits = digits && IsDigit(c);
        // Nineteen digits fit a quint64, whose largest value has twenty, so toNumber() cannot
        // overflow. Longer digit strings become atoms.
        if (digits && result.text.size() <= 19)
            result.kind = ImapValue::Number;
        else if (result.text.compare("NIL", Qt::CaseInsensitive) == 0)
            result.kind = ImapValue::Nil;
        else
            result.kind = ImapValue::Atom;
        return result;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    const ImapParser::Limits &m_limits;
};

bool IsStatus(const QByteArray &word)
{
    for (const char *status : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) {
        if (word.compare(status, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool ImapValue::isAtom(const char *name) const
{
    return kind == Atom && text.compare(name, Qt::CaseInsensitive) == 0;
}

// Goes by kind, not by text: a quoted "5" is a String and gives 0 with ok set to false.
quint64 ImapValue::toNumber(bool *ok) const
{
    if (kind != Number) {
        if (ok)
            *ok = false;
        return 0;
    }
    return text.toULongLong(ok);
}

// Numbers are passed over, so the 5 of "* 5 EXISTS" does not count. A status response has no data
// and gives an empty name.
QByteArray ImapResponse::name() const
{
    for (const ImapValue &value : data) {
        if (value.kind == ImapValue::Atom)
            return value.text.toUpper();
    }
    return {};
}

void ImapParser::feed(const char *data, qsizetype size)
{
    // Once everything is consumed the buffer starts afresh; the three offsets index into it and
    // must be reset with it.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_scanned = m_lineStart = m_start = 0;
    }
    m_buffer.append(data, size);
}

// Returns the offset just past the final line break. With m_start at 0, "* 1 FETCH (BODY[] {3}",
// CR LF, "abc)", CR LF has its first line end at 23; the literal moves the scan on to 26, and the
// next line break gives 29. Progress is kept in m_scanned and m_lineStart between calls.
qsizetype ImapParser::scan()
{
    for (;;) {
        if (m_scanned - m_start > m_limits.maxResponse)
            throw ImapProtocolError("a response is longer than the client accepts");
        const char *begin = m_buffer.constData();
        const char *newline = static_cast<const char *>(
            std::memchr(begin + m_scanned, '\n', m_buffer.size() - m_scanned));
        if (!newline) {
            // The next call searches only bytes that arrive after these.
            m_scanned = m_buffer.size();
            if (m_scanned - m_lineStart > m_limits.maxLine)
                throw ImapProtocolError("a response line is longer than the client accepts");
            return -1;
        }
        const qsizetype end = newline - begin + 1;
        if (end - 1 - m_lineStart > m_limits.maxLine)
            throw ImapProtocolError("a response line is longer than the client accepts");
        const qsizetype literal = LiteralAnnounced(begin + m_lineStart, end - 1 - m_lineStart);
        if (literal < 0) {
            m_scanned = m_lineStart = end;
            return end;
        }
        // An oversized literal is refused on its announcement, before its bytes are collected.
        // Testing literal alone first keeps the sum after it from overflowing.
        if (literal > m_limits.maxResponse || end + literal - m_start > m_limits.maxResponse)
            throw ImapProtocolError("a literal is longer than the client accepts");
        if (m_buffer.size() < end + literal) {
            m_scanned = m_lineStart;  // scan this line again once the literal is complete
            return -1;
        }
        // Jumps over the literal's bytes, so line breaks inside it do not end the response.
        m_scanned = m_lineStart = end + literal;
    }
}

std::optional<ImapResponse> ImapParser::next()
{
    if (m_failed)
        throw ImapProtocolError("the response stream was broken before");
    try {
        const qsizetype end = scan();
        if (end < 0)
            return std::nullopt;
        const QByteArray whole = m_buffer.mid(m_start, end - m_start);
        m_start = end;
        // Consumed bytes are dropped only when they exceed 64 KiB and half the buffer, so fewer
        // bytes are moved than freed: with 100,000 of 150,000 consumed, 50,000 move. All offsets
        // shift together.
        if (m_start > 64 * 1024 && m_start * 2 > m_buffer.size()) {
            m_buffer.remove(0, m_start);
            m_scanned -= m_start;
            m_lineStart -= m_start;
            m_start = 0;
        }
        return parse(whole, m_limits);
    } catch (const ImapProtocolError &) {
        // Sticky, because after a broken response the place where the next one starts cannot be
        // relied on.
        m_failed = true;
        throw;
    }
}

ImapResponse ImapParser::parse(const QByteArray &bytes, const Limits &limits)
{
    Reader reader(bytes, limits);
    ImapResponse response;
    const QByteArray first = reader.word();
    if (first == "+") {
        response.type = ImapResponse::Continuation;
        response.text = reader.rest();
        return response;
    }
    if (first.isEmpty())
        Reader::fail("a response without a tag");
    response.type = first == "*" ? ImapResponse::Untagged : ImapResponse::Tagged;
    if (response.type == ImapResponse::Tagged)
        response.tag = first;
    reader.skipSpaces();

    // A status word is followed by an optional code and free text; anything else is data.
    const qsizetype start = reader.position();
    const QByteArray word = reader.word();
    if (IsStatus(word)) {
        response.status = word.toUpper();
        reader.skipSpaces();
        // For "[APPENDUID 38505 3955] Done" the code gets three items and the text is "Done".
        if (reader.peek() == '[') {
            reader.skip();
            response.code = reader.items(']');
        }
        response.text = reader.rest();
        return response;
    }
    // The word was only a look ahead; data is read again from its start, as items.
    reader.setPosition(start);
    if (response.type == ImapResponse::Tagged)
        Reader::fail("a tagged response without OK, NO or BAD");
    response.data = reader.items('\0');
    if (response.data.isEmpty())
        Reader::fail("an untagged response without data");
    return response;
}
