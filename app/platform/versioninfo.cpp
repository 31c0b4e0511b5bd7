#include "platform/versioninfo.h"

#include <QStringList>

VersionInfo ParseVersion(const QString &text)
{
    VersionInfo info;
    const QStringList parts = text.split(QLatin1Char('.'));
    int *numbers[] = {&info.major, &info.minor, &info.revision};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        *numbers[i] = parts[i].toInt();
    return info;
}

VersionInfo ProgramVersion()
{
    VersionInfo info = ParseVersion(QStringLiteral(RINGWELL_VERSION));
    info.productName = QStringLiteral("MAPI Ringwell");
    info.companyName = QStringLiteral("The Ringwell Developers");
    info.legalCopyright = QStringLiteral("Copyright \u00a9 2026 The Ringwell Developers");
    return info;
}
