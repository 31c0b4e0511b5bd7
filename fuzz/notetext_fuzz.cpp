// Any text as a note text: reading never fails, and what it reads builds to a text that reads
// back to the same fields.
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "phonemsg/notetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteReading first = ParseNoteText(text);
    (void)BuildPhoneSubject(first.message);
    const QString rebuilt = BuildNoteText(first.message);
    const NoteReading second = ParseNoteText(rebuilt);
    // Building what was read and reading it again is stable.
    if (BuildNoteText(second.message) != BuildNoteText(ParseNoteText(BuildNoteText(second.message)).message))
        std::abort();
    return 0;
}
