// Any text as a note text: reading never fails, and what it reads builds to a text that reads
// back to the same fields, as long as the fields are ones the format can carry.
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "phonemsg/notetext.h"

namespace {

// A time without a date moves into the date; an empty log identifier reads back as the flags
// that follow it (a "|" in the first place belongs to the first field); a note read whole from
// a text without labels loses the TABs it begins with once it stands after "MESSAGE:".
bool carriesOver(const PhoneMessage &m)
{
    return !(m.date.isEmpty() && !m.time.isEmpty()) && !m.logId.isEmpty() && !m.note.startsWith(QLatin1Char('\t'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteReading first = ParseNoteText(text);
    (void)BuildPhoneSubject(first.message);
    const NoteReading again = ParseNoteText(BuildNoteText(first.message));
    if (carriesOver(first.message) && !(again.message == first.message))
        std::abort();
    return 0;
}
