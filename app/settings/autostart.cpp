#include "settings/autostart.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

#include "platform/apperror.h"
#include "platform/paths.h"
#include "platform/plainfile.h"
#include "settings/settingsstore.h"

namespace {

// More than any desktop entry holds.
constexpr qsizetype EntryLimit = 64 * 1024;

[[noreturn]] void Fail()
{
    throw SettingsError(ErrorNumber::PathFileAccess);
}

// A value of a desktop entry: a backslash stands for itself only as "\\".
QString EscapedValue(const QString &text)
{
    return QString(text).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// One argument of an Exec line: quoted where it holds a character the line gives a meaning to,
// and with "%" doubled, which would otherwise start a field code.
QString ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// Whether the entry's text tells the desktop to skip it.
bool SwitchedOff(const QByteArray &text)
{
    bool inEntry = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

// The user's own link counts as an entry that the desktop follows; this program follows none.
bool IsLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/ringwell.desktop");
}

QByteArray AutostartEntry(const QString &executablePath)
{
    const QString lines[] = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=Ringwell"),
        QStringLiteral("GenericName=Telephone Messages"),
        QStringLiteral("Comment=Announces the phone messages your colleagues take for you"),
        QStringLiteral("Exec=") + EscapedValue(ExecArgument(executablePath) + QLatin1Char(' ') + QLatin1String(MinimizedOption)),
        QStringLiteral("TryExec=") + EscapedValue(executablePath),
        QStringLiteral("Terminal=false"),
        QStringLiteral("StartupNotify=false"),
    };
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

bool AutostartEntryPresent()
{
    const QString path = AutostartEntryPath();
    if (IsLink(path))
        return true;
    // No autostart folder, no entry the desktop could start.
    if (!QFileInfo(QFileInfo(path).path()).isDir())
        return false;
    const PlainFileRead read = ReadPlainFile(path, EntryLimit);
    if (read.status == PlainFileRead::Missing)
        return false;
    if (read.status != PlainFileRead::Read)
        Fail();
    return !SwitchedOff(read.bytes);
}

void WriteAutostartEntry(const QString &executablePath)
{
    // A path with a line break cannot stand in an entry.
    if (executablePath.contains(QLatin1Char('\n')) || executablePath.contains(QLatin1Char('\r')))
        Fail();
    const QString path = AutostartEntryPath();
    // A link of the user's gives way to the program's own entry; what it names is not touched.
    if (IsLink(path) && ::unlink(QFile::encodeName(path).constData()) != 0)
        Fail();
    if (!EnsureDirectory(QFileInfo(path).path()) || !WritePlainFile(path, AutostartEntry(executablePath), FileAccess::UserOnly))
        Fail();
}

void RemoveAutostartEntry()
{
    const QString path = AutostartEntryPath();
    // A link goes, not what it names.
    if (IsLink(path) ? ::unlink(QFile::encodeName(path).constData()) != 0 : !RemovePlainFile(path))
        Fail();
}
