// Any bytes as what a poke box has received: the reader takes a whole frame, waits for more or
// refuses, and more bytes never change a frame it has taken; a framed text reads back as sent.
#include <QString>

#include <cstdint>

#include "fuzzsupport.h"
#include "platform/windowregistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    // A small limit as well, so that refusals are reached with small inputs.
    for (const int limit : {64, LocalWindowRegistry::MaxTextBytes}) {
        const PokeFrame frame = ReadPokeFrame(received, limit);
        if (frame.state == PokeFrame::Complete) {
            if (frame.size > received.size() || frame.text != QString::fromUtf8(received.mid(4, frame.size - 4)))
                Broken("a frame read beyond its length");
            const PokeFrame longer = ReadPokeFrame(received + QByteArray("\x00\x00\x00\x01x", 5), limit);
            if (longer.state != PokeFrame::Complete || longer.text != frame.text || longer.size != frame.size)
                Broken("bytes after a frame changed it");
        }
        if (frame.state == PokeFrame::Refused && received.size() < 4)
            Broken("a frame refused before its length arrived");
    }
    const QString text = QString::fromUtf8(received);
    const PokeFrame echo = ReadPokeFrame(WritePokeFrame(text));
    if (text.toUtf8().size() <= LocalWindowRegistry::MaxTextBytes
        && (echo.state != PokeFrame::Complete || echo.text != text))
        Broken("a framed text does not read back");
    return 0;
}
