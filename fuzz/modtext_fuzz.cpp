// The string helpers on arbitrary arguments: the first bytes choose the numbers and the
// delimiter, the rest is the text.
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "text/modtext.h"
#include "platform/messagebox.h"

namespace {

// NextToken's failure box must not wait for a person.
class SilentBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &, int, const QString &) override { return MsgBoxAnswer::Ok; }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        InstallMessageBoxService(std::make_unique<SilentBoxes>());
        return true;
    }();
    (void)installed;
    if (size < 6)
        return 0;
    const int n = int8_t(data[0]);
    const int start = int16_t(data[1] | (data[2] << 8)) % 512;
    const int delimiterLength = data[3] % 3;
    const QString delimiter = QString::fromLatin1(reinterpret_cast<const char *>(data + 4), delimiterLength);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 6), qsizetype(size - 6));

    const QString field = GetField(text, n, delimiter, start, QStringLiteral("default"));
    if (field != QStringLiteral("default") && field.size() > text.size())
        std::abort();

    const QString tokenDelimiter = delimiter.isEmpty() ? QStringLiteral(",") : delimiter;
    int position = start;
    while (position > 0) {
        const int before = position;
        const QString token = NextToken(position, text, tokenDelimiter);
        if (position == before)
            break;  // a start outside the text: the box was shown, nothing moves
        if (position != 0 && position <= before)
            std::abort();  // every token moves the start on
        if (token.size() > text.size())
            std::abort();
    }

    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype before = rest.size();
        (void)PopToken(rest, delimiter.isEmpty() ? QStringLiteral(";") : delimiter);
        if (rest.size() >= before)
            std::abort();  // every pop makes the text shorter
    }
    (void)StripLeading(text, delimiter);
    (void)ReplaceAll(text, delimiter, QString());
    return 0;
}
