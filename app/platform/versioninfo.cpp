/*
 * Fills the program's version record from the RINGWELL_VERSION macro and fixed texts.
 * ParseVersion() sets only the numbers and leaves the names empty; "2.1" gives 2, 1 and 0.
 */
#include "platform/versioninfo.h"

#include <QVersionNumber>

VersionInfo ParseVersion(const QString &text)
{
    const QVersionNumber number = QVersionNumber::fromString(text);
    VersionInfo info;
    info.major = number.majorVersion();
    info.minor = number.minorVersion();
    info.revision = number.microVersion();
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
