// Any text as a note text: reading never fails, and what it reads builds to a text that reads
// back to the same fields, as long as the fields are ones the format can carry.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

#include "phonemsg/notetext.h"

namespace {

// The reader takes the first occurrence of each label, so a single-line field that holds one
// is read back wrongly; a time without a date moves into the date; an empty log identifier
// reads back as the flags that follow it (a "|" in the first place belongs to the first field).
bool carriesOver(const PhoneMessage &m)
{
    static const QStringList labels = {QStringLiteral("DATE:"),  QStringLiteral("TO:"),
                                       QStringLiteral("NAME:"),  QStringLiteral("OF:"),
                                       QStringLiteral("PHONE:"), QStringLiteral("ACTION:"),
                                       QStringLiteral("MESSAGE:")};
    for (const QString *field : {&m.date, &m.time, &m.to, &m.caller, &m.company, &m.phone}) {
        for (const QString &label : labels) {
            if (field->contains(label))
                return false;
        }
    }
    return !(m.date.isEmpty() && !m.time.isEmpty()) && !m.logId.isEmpty();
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
