#include "settings/registration.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "text/modtext.h"
#include "phonemsg/notetext.h"
#include "platform/profilefile.h"
#include "settings/privateprofile.h"

namespace {

QString phoneMessageClass()
{
    return QString::fromUtf16(PhoneMessageClass);
}

} // namespace

int GetPlatformId()
{
    return 1;
}

QString GetShortPathName(const QString &longPath)
{
    if (longPath.isEmpty() || !QFileInfo::exists(longPath))
        return {};
    for (const QChar c : longPath) {
        if (c.isSpace() || c == QLatin1Char(';') || c.category() == QChar::Other_Control)
            return {};
    }
    return longPath;
}

QString CustomMessageValue(const QString &shortPath, const QString &operationMap)
{
    return QStringLiteral("3.0;Mail;&Ringwell;13;RINGHOOK.DLL;") + shortPath + QLatin1Char(';')
        + operationMap + QStringLiteral(";;;;");
}

// The whole entry, however long: the Launch setter writes back what it read, and an entry
// cut short would lose its operation map.
QString ReadCustomMessage()
{
    return ProfileFile(PrivateProfilePath(QLatin1String(MailProfileFile)))
        .read(QLatin1String(CustomMessagesSection), phoneMessageClass())
        .value_or(QString());
}

QString OperationMap(const QString &value)
{
    return GetField(value, 7, QStringLiteral(";"), 1, QString());
}

// Counts fields as GetField does: a ";" in the first place belongs to the first field.
qsizetype OperationMapPosition(const QString &value)
{
    qsizetype position = 1;
    for (int field = 1; field < 7; ++field) {
        position = value.indexOf(QLatin1Char(';'), position);
        if (position < 0)
            return -1;
        ++position;
    }
    return position;
}

bool WriteCustomMessage(const QString &value)
{
    return WritePrivateProfileString(QLatin1String(CustomMessagesSection), phoneMessageClass(), value,
                                     QLatin1String(MailProfileFile));
}

void RegisterCustomMessage()
{
    RegisterCustomMessage(QCoreApplication::applicationFilePath());
}

void RegisterCustomMessage(const QString &executablePath)
{
    if (GetPlatformId() != 1)
        return;
    const QString current = ReadCustomMessage();
    const QString shortPath = GetShortPathName(QFileInfo(executablePath).canonicalFilePath());
    if (shortPath.isEmpty())
        return;

    QString map = QLatin1String(DefaultOperationMap);
    const QString currentMap = OperationMap(current);
    if (currentMap.size() >= 2 && currentMap[1] == QLatin1Char('0'))
        map[1] = QLatin1Char('0');
    // Most starts find the entry as it should be: the mail client's file is then not rewritten.
    const QString value = CustomMessageValue(shortPath, map);
    if (value != current)
        WriteCustomMessage(value);
}
