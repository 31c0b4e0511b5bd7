#include "platform/profilefile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include "platform/paths.h"
#include "platform/plainfile.h"

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

const char ByteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Without the blanks (spaces and TABs) at either end, as the profile functions read names
// and values.
QByteArrayView withoutBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A name as it is written and looked up: the same blanks do not count on either side, or a
// value written under " Name" could not be read back under it.
QString withoutBlanks(const QString &name)
{
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && (name[start] == QLatin1Char(' ') || name[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (name[end - 1] == QLatin1Char(' ') || name[end - 1] == QLatin1Char('\t')))
        --end;
    return name.mid(start, end - start);
}

// The file's bytes as they are: only the line that a write changes is decoded and encoded.
struct FileText {
    bool unreadable = false;
    QByteArray bytes;
};

FileText readFile(const QString &path)
{
    // A folder, a pipe or a device holds no settings: reading a pipe would wait for ever, a
    // device would never end.
    PlainFileRead read = ReadPlainFile(path, MaxProfileFileBytes);
    return {read.status == PlainFileRead::Refused, std::move(read.bytes)};
}

struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;   // where its text ends, before CR LF or LF
    qsizetype next = 0;  // where the next line begins
};

QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    // A byte-order mark, as some editors begin a file with, is no part of the first line.
    qsizetype begin = bytes.startsWith(ByteOrderMark) ? qsizetype(sizeof ByteOrderMark - 1) : 0;
    while (begin < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', begin);
        Line line{begin, newline < 0 ? bytes.size() : newline, newline < 0 ? bytes.size() : newline + 1};
        if (newline >= 0 && line.end > begin && bytes[line.end - 1] == '\r')
            --line.end;
        lines.append(line);
        begin = line.next;
    }
    return lines;
}

// The line break the file uses already: CR LF for a file that came from the mail client's world.
QByteArray lineBreakOf(const QByteArray &bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes[newline - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

QByteArrayView textOf(const QByteArray &bytes, const Line &line)
{
    return QByteArrayView(bytes).sliced(line.begin, line.end - line.begin);
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<QString> sectionOf(QByteArrayView text)
{
    text = withoutBlanks(text);
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return QString::fromUtf8(withoutBlanks(text.sliced(1, close - 1)));
}

// Where the value of a "key=value" line for that key begins in the line, or -1.
qsizetype valueStartFor(QByteArrayView text, const QString &key)
{
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return -1;
    const QString name = QString::fromUtf8(withoutBlanks(text.first(equals)));
    return name.compare(withoutBlanks(key), Qt::CaseInsensitive) == 0 ? equals + 1 : -1;
}

struct Place {
    int line = -1;            // the key's line, or -1
    qsizetype valueStart = 0;  // in the file
    int sectionEnd = -1;      // index after the section's last non-blank line, or -1 if no section
};

Place findKey(const QByteArray &bytes, const QList<Line> &lines, const QString &section, const QString &key)
{
    Place place;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView text = textOf(bytes, lines[i]);
        if (const auto name = sectionOf(text)) {
            if (inSection)
                return place;  // only the first section of that name counts
            inSection = name->compare(withoutBlanks(section), Qt::CaseInsensitive) == 0;
            if (inSection)
                place.sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!withoutBlanks(text).isEmpty())
            place.sectionEnd = i + 1;
        if (place.line >= 0)
            continue;
        if (const qsizetype start = valueStartFor(text, key); start >= 0) {
            place.line = i;
            place.valueStart = lines[i].begin + start;
        }
    }
    return place;
}

// The file with the value written: only the bytes of the key's line change, or a line (and
// where needed a section) is added.
QByteArray withValue(const QByteArray &bytes, const QString &section, const QString &key, const QString &value)
{
    const QList<Line> lines = splitLines(bytes);
    const Place place = findKey(bytes, lines, section, key);
    const QByteArray lineBreak = lineBreakOf(bytes);
    const QByteArray keyLine = withoutBlanks(key).toUtf8() + '=' + value.toUtf8();
    QByteArray result = bytes;
    if (place.line >= 0) {
        const Line &line = lines[place.line];
        qsizetype from = place.valueStart;
        while (from < line.end && isBlank(bytes[from]))
            ++from;  // the blanks after "=" stay as the hand that wrote them left them
        result.replace(from, line.end - from, value.toUtf8());
    } else if (place.sectionEnd >= 0) {
        const Line &last = lines[place.sectionEnd - 1];
        if (last.next == last.end)  // the file's last line, without a line break
            result.insert(last.next, lineBreak + keyLine);
        else
            result.insert(last.next, keyLine + lineBreak);
    } else {
        if (!result.isEmpty() && !result.endsWith('\n') && result != ByteOrderMark)
            result += lineBreak;
        if (!lines.isEmpty() && !withoutBlanks(textOf(bytes, lines.last())).isEmpty())
            result += lineBreak;
        result += '[' + withoutBlanks(section).toUtf8() + ']' + lineBreak + keyLine + lineBreak;
    }
    return result;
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

ProfileFile::Lookup ProfileFile::lookUp(const QString &section, const QString &key) const
{
    const FileText file = readFile(m_path);
    if (file.unreadable)
        return Lookup{std::nullopt, true};
    const QList<Line> lines = splitLines(file.bytes);
    const Place place = findKey(file.bytes, lines, section, key);
    if (place.line < 0)
        return {};
    const QByteArrayView value(file.bytes.constData() + place.valueStart, lines[place.line].end - place.valueStart);
    return Lookup{QString::fromUtf8(withoutBlanks(value)), false};
}

namespace {

// Names match without regard to case: a value is kept under its names' folded forms.
QString ValueName(const QString &section, const QString &key)
{
    return withoutBlanks(section).toCaseFolded() + QLatin1Char('\n') + withoutBlanks(key).toCaseFolded();
}

} // namespace

std::optional<QString> ProfileFile::Values::value(const QString &section, const QString &key) const
{
    const auto found = values.constFind(ValueName(section, key));
    if (found == values.constEnd())
        return std::nullopt;
    return *found;
}

ProfileFile::Values ProfileFile::readAll() const
{
    const FileText file = readFile(m_path);
    Values all;
    all.unreadable = file.unreadable;
    if (file.unreadable)
        return all;
    QSet<QString> sections;
    QString section;
    bool counts = false;   // only the first section of a name counts, and only the first key in it
    for (const Line &line : splitLines(file.bytes)) {
        const QByteArrayView text = textOf(file.bytes, line);
        if (const auto name = sectionOf(text)) {
            section = *name;
            const QString folded = section.toCaseFolded();
            counts = !sections.contains(folded);
            sections.insert(folded);
            continue;
        }
        const qsizetype equals = text.indexOf('=');
        if (!counts || equals < 0)
            continue;
        const QString name = ValueName(section, QString::fromUtf8(withoutBlanks(text.first(equals))));
        if (!all.values.contains(name))
            all.values.insert(name, QString::fromUtf8(withoutBlanks(text.sliced(equals + 1))));
    }
    return all;
}

std::optional<QString> ProfileFile::read(const QString &section, const QString &key) const
{
    return lookUp(section, key).value;
}

bool ProfileFile::write(const QString &section, const QString &key, const QString &value)
{
    return write(QList<Value>{{section, key, value}});
}

bool ProfileFile::write(const QList<Value> &values)
{
    for (const Value &entry : values) {
        if (!isValidSection(entry.section) || !isValidKey(entry.key) || !isValidValue(entry.value))
            return false;
    }
    const QFileInfo info(m_path);
    if (!EnsureDirectory(info.absolutePath()))
        return false;
    const PlainFileLock lock(lockPath(), 5000);
    if (!lock.isLocked())
        return false;

    const FileText file = readFile(m_path);
    if (file.unreadable)
        return false;
    QByteArray bytes = file.bytes;
    for (const Value &entry : values)
        bytes = withValue(bytes, entry.section, entry.key, entry.value);
    return WritePlainFile(m_path, bytes, FileAccess::UserOnly);
}

QString ProfileFile::lockPath() const
{
    return m_path + QStringLiteral(".lock");
}
