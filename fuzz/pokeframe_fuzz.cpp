// Any bytes as what has arrived from another copy (a request's payload, an answer's caption):
// a frame is taken whole or not at all, a length over the limit is refused before its bytes
// come, more bytes never change a frame already there, and a framed text reads back as sent.
#include <QString>

#include <cstdint>

#include "fuzzsupport.h"
#include "platform/windowregistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray buffer = received;
    bool tooLong = false;
    const std::optional<QByteArray> frame = TakeSized(buffer, tooLong);
    if (frame) {
        if (tooLong || received != Sized(*frame) + buffer)
            Broken("a frame taken is not the front of what arrived");
        QByteArray longer = received + QByteArray("\x00\x00\x00\x01x", 5);
        bool longerTooLong = false;
        if (TakeSized(longer, longerTooLong) != frame)
            Broken("bytes after a frame changed it");
    } else if (buffer != received) {
        Broken("a frame not taken consumed bytes");
    } else if (tooLong && received.size() < 4) {
        Broken("a frame refused before its length arrived");
    }

    QByteArray echo = Sized(received);
    bool echoTooLong = false;
    const std::optional<QByteArray> back = TakeSized(echo, echoTooLong);
    if (received.size() <= LocalWindowRegistry::MaxTextBytes && (back != received || !echo.isEmpty()))
        Broken("a framed text does not read back");
    return 0;
}
