// Any bytes as a profile file (Ringwell.ini, MSMAIL.INI), then a write of a section, key and
// value from the input: reading never fails; a refused write leaves the file byte for byte as
// it was; a write that succeeds reads back as written (blanks around it do not count), and
// every other value reads as before.
#include <QString>

#include <cstdint>

#include "fuzzsupport.h"
#include "platform/profilefile.h"

namespace {

// Blanks around names and values do not count.
QString WithoutBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

bool SameName(const QString &a, const QString &b)
{
    return WithoutBlanks(a).compare(WithoutBlanks(b), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = FuzzHome() + QStringLiteral("/profile.ini");
    const QList<QByteArray> parts = SplitInput(data, size, 4);
    WriteFuzzFile(path, parts[0]);
    const QString section = QString::fromUtf8(parts[1]);
    const QString key = QString::fromUtf8(parts[2]);
    const QString value = QString::fromUtf8(parts[3]);

    ProfileFile file(path);
    struct Probe {
        QString section, key;
        std::optional<QString> before;
    };
    Probe probes[] = {
        {section, QStringLiteral("Startup"), {}},
        {QStringLiteral("Preferences"), key, {}},
        {QStringLiteral("Preferences"), QStringLiteral("Startup"), {}},
        {QStringLiteral("Custom Messages"), QStringLiteral("IPM.QVRRingwell.PhoneMsg"), {}},
    };
    for (Probe &probe : probes)
        probe.before = file.read(probe.section, probe.key);
    (void)file.read(section, key);

    if (!file.write(section, key, value)) {
        if (ReadFuzzFile(path) != parts[0])
            Broken("a refused write changed the file");
        return 0;
    }
    if (file.read(section, key) != WithoutBlanks(value))
        Broken("a written value does not read back");
    for (const Probe &probe : probes) {
        if (SameName(probe.section, section) && SameName(probe.key, key))
            continue;
        if (file.read(probe.section, probe.key) != probe.before)
            Broken("a write changed another value");
    }
    return 0;
}
