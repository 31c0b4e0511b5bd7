// Any bytes as what an IMAP server sends: the parser never crashes, never buffers past its
// limits, and cuts the stream into the same responses however the bytes arrive.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

#include "mail/imap/imapparser.h"

namespace {

void Describe(const QList<ImapValue> &values, QByteArray &out)
{
    for (const ImapValue &value : values) {
        out += char('0' + value.kind);
        out += value.text;
        out += '\x01';
        Describe(value.items, out);
        out += '\x02';
    }
}

// Every response as one text, up to the first refusal (marked "!").
QByteArray Responses(const QByteArray &bytes, qsizetype split)
{
    ImapParser::Limits limits;
    limits.maxLine = 4096;
    limits.maxResponse = 64 * 1024;
    limits.maxDepth = 8;
    ImapParser parser(limits);
    QByteArray out;
    try {
        for (const QByteArray &piece : {bytes.left(split), bytes.mid(split)}) {
            parser.feed(piece);
            while (auto response = parser.next()) {
                out += char('0' + response->type) + response->tag + '|' + response->status + '|' + response->text + '|';
                Describe(response->code, out);
                out += '|';
                Describe(response->data, out);
                out += '\n';
                (void)response->name();
            }
            if (parser.pending() > limits.maxResponse + limits.maxLine)
                std::abort();  // buffered past what the limits allow
        }
    } catch (const ImapProtocolError &) {
        out += '!';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype split = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);
    if (Responses(bytes, bytes.size()) != Responses(bytes, split))
        std::abort();
    return 0;
}
