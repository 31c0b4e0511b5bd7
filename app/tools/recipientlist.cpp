#include "tools/recipientlist.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringDecoder>

#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/plainfile.h"
#include "settings/programdir.h"
#include "settings/settings.h"

namespace {

// Bytes of a line kept before decoding: enough for MaxRecipientName characters of any kind.
constexpr qsizetype MaxLineBytes = 4 * MaxRecipientName;
constexpr qint64 ReadChunk = 64 * 1024;

const QCollator &NameOrder()
{
    static const QCollator order = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    return order;
}

// An entry of a pick list box. Names equal but for letter case keep one fixed order, so the
// file does not change from one save to the next.
class RecipientItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem &other) const override
    {
        const int order = NameOrder().compare(text(), other.text());
        return order != 0 ? order < 0 : text() < other.text();
    }
};

// At most n characters, never half of a character that takes two.
QString LeftWhole(const QString &text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString DecodeLine(QByteArray bytes, bool cut)
{
    if (cut) {
        // The cut may have split a character: drop what is left of it.
        while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0)
            bytes.chop(1);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    // Not UTF-8: a list written on a single-byte system keeps its accented names.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return RecipientName(text);
}

void ReportSaveFailure(const QString &path, const QString &error)
{
    MsgBox(QStringLiteral("Unable to save the recipient list to ") + path + QStringLiteral("\r\n\r\n") + error,
           MsgBoxStyle::Exclamation);
}

} // namespace

QString RecipientName(const QString &text)
{
    QString name = text;
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return LeftWhole(name, MaxRecipientName);
}

QStringList ReadRecipientFile(const QString &path)
{
    QStringList names;
    // Only a plain file: a pipe or a device may never end.
    if (!QFileInfo(path).isFile())
        return names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return names;

    QByteArray line;
    bool cut = false;
    bool afterCR = false;
    bool open = false;  // a line has begun and not ended
    qint64 total = 0;
    while (names.size() < MaxRecipientNames && total < MaxRecipientFileBytes) {
        const QByteArray chunk = file.read(qMin(ReadChunk, MaxRecipientFileBytes - total));
        if (chunk.isEmpty())
            break;
        total += chunk.size();
        for (const char c : chunk) {
            if (c == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            afterCR = c == '\r';
            if (c == '\r' || c == '\n') {
                names.append(DecodeLine(line, cut));
                line.clear();
                cut = false;
                open = false;
                if (names.size() == MaxRecipientNames)
                    break;
                continue;
            }
            open = true;
            if (line.size() < MaxLineBytes)
                line.append(c);
            else
                cut = true;
        }
    }
    // A last line without CR LF counts all the same.
    if (open && names.size() < MaxRecipientNames)
        names.append(DecodeLine(line, cut));
    return names;
}

void AddRecipient(QListWidget *list, const QString &name)
{
    list->addItem(new RecipientItem(name));
}

void LoadRecipientList(QListWidget *list)
{
    list->clear();
    const QStringList names = ReadRecipientFile(Settings::shared().RecipsFile());
    // One sort at the end instead of a sorted insert for each name.
    const bool sorted = list->isSortingEnabled();
    list->setSortingEnabled(false);
    for (const QString &name : names)
        AddRecipient(list, name);
    list->setSortingEnabled(sorted);
    if (sorted)
        list->sortItems();
}

bool SaveRecipientList(const QListWidget *list)
{
    const QString path = Settings::shared().RecipsFile();
    QString error;
    // An empty list has no file.
    if (list->count() == 0) {
        if (RemovePlainFile(path, &error))
            return true;
        ReportSaveFailure(path, error);
        return false;
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (QDir::cleanPath(folder) == QDir::cleanPath(ProgramDir()) && !EnsureDirectory(folder, &error)) {
        ReportSaveFailure(path, error);
        return false;
    }
    QByteArray text;
    for (int i = 0; i < list->count(); ++i)
        text += list->item(i)->text().toUtf8() + "\r\n";
    // The list may sit in a folder its group shares: another member could have put a link in
    // its place, which is refused rather than written through.
    if (WritePlainFile(path, text, FileAccess::AsFolder, &error))
        return true;
    ReportSaveFailure(path, error);
    return false;
}
