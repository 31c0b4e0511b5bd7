// Any bytes as a message file in a mailbox: scanning its headers, decoding them, reading its
// note text and saving it in place never crash, and a saved message reads back as saved.
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const HeaderScan scan = ScanHeaders(bytes.constData(), bytes.size());
    (void)DecodeHeaderText(scan.subject);
    (void)DecodeMailbox(scan.from);
    const QString text = NoteTextOf(bytes);
    try {
        QString caller = text.left(40);
        if (!caller.isEmpty() && caller.back().isHighSurrogate())
            caller.chop(1);
        caller = CleanDisplayName(caller);
        const QString subject = QStringLiteral("PHONE: ") + caller + QStringLiteral("\t1");
        const QByteArray saved = ReplaceSubjectAndNoteText(bytes, subject, text);
        if (NoteTextOf(saved) != text)
            std::abort();
        const HeaderScan again = ScanHeaders(saved.constData(), saved.size());
        if (DecodeHeaderText(again.subject) != subject)
            std::abort();
    } catch (const MailError &) {
    }
    return 0;
}
