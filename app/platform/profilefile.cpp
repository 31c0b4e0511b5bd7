#include "platform/profilefile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include "platform/paths.h"

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<QString> sectionOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

bool isKeyLine(const QString &line, const QString &key, int *valueStart)
{
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString name = line.left(equals).trimmed();
    if (name.compare(key, Qt::CaseInsensitive) != 0)
        return false;
    *valueStart = equals + 1;
    return true;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Place {
    int line = -1;        // the key's line, or -1
    int valueStart = 0;
    int sectionEnd = -1;  // index after the section's last non-blank line, or -1 if no section
};

Place findKey(const QStringList &lines, const QString &section, const QString &key)
{
    Place place;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i])) {
            if (inSection)
                return place;  // only the first section of that name counts
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                place.sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            place.sectionEnd = i + 1;
        int valueStart = 0;
        if (place.line < 0 && isKeyLine(lines[i], key, &valueStart)) {
            place.line = i;
            place.valueStart = valueStart;
        }
    }
    return place;
}

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{
}

bool ProfileFile::isValidSection(const QString &section)
{
    return !section.trimmed().isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

bool ProfileFile::isValidKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    return !trimmed.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('='))
        && !trimmed.startsWith(QLatin1Char('[')) && !trimmed.startsWith(QLatin1Char(';'));
}

bool ProfileFile::isValidValue(const QString &value)
{
    return !hasLineBreak(value);
}

std::optional<QString> ProfileFile::read(const QString &section, const QString &key) const
{
    const QStringList lines = readLines(m_path);
    const Place place = findKey(lines, section, key);
    if (place.line < 0)
        return std::nullopt;
    return lines[place.line].mid(place.valueStart);
}

bool ProfileFile::write(const QString &section, const QString &key, const QString &value)
{
    if (!isValidSection(section) || !isValidKey(key) || !isValidValue(value))
        return false;
    const QFileInfo info(m_path);
    if (!EnsureDirectory(info.absolutePath()))
        return false;
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        return false;

    QStringList lines = readLines(m_path);
    const Place place = findKey(lines, section, key);
    const QString keyLine = key.trimmed() + QLatin1Char('=') + value;
    if (place.line >= 0) {
        lines[place.line] = lines[place.line].left(place.valueStart) + value;
    } else if (place.sectionEnd >= 0) {
        lines.insert(place.sectionEnd, keyLine);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(keyLine);
    }

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.write("\n");
    return file.commit();
}
