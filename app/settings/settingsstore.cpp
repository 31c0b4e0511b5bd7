#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/profilefile.h"

namespace {

// What says that a file is the one read before: a write by another program changes its size
// or times, a whole new file (as every write here makes) its inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const QString &path)
    {
        struct stat info {};
        FileStamp stamp;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return stamp;
        stamp = {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
        return stamp;
    }
    bool operator==(const FileStamp &other) const
    {
        auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
            && same(modified, other.modified) && same(changed, other.changed);
    }
};

// A file's values as last read, kept for every store on that file. Its stamp is looked at
// again at most once in each turn of the event loop (every time off the main thread, or with
// none running); a file changed less than two seconds before it was read is read again at the
// next look, since its times may not yet show a second change made within their tick.
class CachedFile
{
public:
    explicit CachedFile(QString path) : m_path(std::move(path)) {}

    ProfileFile::Values values()
    {
        const QMutexLocker locker(&m_lock);
        if (!m_loaded || !checkedThisTurn()) {
            const FileStamp stamp = FileStamp::of(m_path);
            if (!m_loaded || !m_trusted || !(stamp == m_stamp)) {
                m_values = ProfileFile(m_path).readAll();
                m_stamp = stamp;
                m_loaded = true;
                m_trusted = !stamp.exists
                    || QDateTime::currentSecsSinceEpoch() - qint64(stamp.modified.tv_sec) > 2;
            }
        }
        return m_values;
    }

    // After a write, ours or refused, the file is read anew.
    void forget()
    {
        const QMutexLocker locker(&m_lock);
        m_loaded = false;
    }

private:
    // True when the stamp has been looked at in this turn; otherwise notes that it is now.
    bool checkedThisTurn()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return false;
        if (m_checked)
            return true;
        m_checked = true;
        QMetaObject::invokeMethod(app, [this] {
            const QMutexLocker locker(&m_lock);
            m_checked = false;
        }, Qt::QueuedConnection);
        return false;
    }

    const QString m_path;
    QMutex m_lock;
    bool m_loaded = false;
    bool m_trusted = false;
    bool m_checked = false;
    FileStamp m_stamp;
    ProfileFile::Values m_values;
};

// Never destroyed: a queued look-again may still name one as the program ends.
CachedFile &CacheOf(const QString &path)
{
    static QMutex lock;
    static auto *files = new QHash<QString, CachedFile *>;
    const QMutexLocker locker(&lock);
    CachedFile *&file = (*files)[path];
    if (!file)
        file = new CachedFile(path);
    return *file;
}

const QString kSource = QStringLiteral("Settings Collection");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// Blanks at either end would be lost to the reading rule, and a text in quotes would lose
// its quotes: such a text goes into the file in quotes, which reading takes off again.
QString storedForm(const QString &value)
{
    // The empty check comes first because front() and back() need at least one character. A lone
    // quote mark is stored as it is, since isQuoted wants two characters.
    if (value.isEmpty() || (!isBlank(value.front()) && !isBlank(value.back()) && !isQuoted(value)))
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString fromStoredForm(const QString &stored)
{
    // Takes off one pair only, so a text written with quotes of its own keeps them.
    return isQuoted(stored) ? stored.mid(1, stored.size() - 2) : stored;
}

} // namespace

SettingsError::SettingsError(int number)
    : AppError(number, StandardErrorText(number), kSource)
{
}

SettingsStore::SettingsStore()
    : m_path(defaultPath())
{
}

QString SettingsStore::defaultPath()
{
    return ConfigDirectory() + QStringLiteral("/Ringwell.ini");
}

std::optional<QString> SettingsStore::read(const QString &section, const QString &key) const
{
    const ProfileFile::Values file = CacheOf(m_path).values();
    if (file.unreadable)
        throw SettingsError(ErrorNumber::PathFileAccess);
    const std::optional<QString> value = file.value(section, key);
    if (!value)
        return std::nullopt;
    return fromStoredForm(*value);
}

QString SettingsStore::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return read(section, key).value_or(defaultValue);
}

bool SettingsStore::write(const QString &section, const QString &key, const QString &value)
{
    const bool written = ProfileFile(m_path).write(section, key, storedForm(value));
    CacheOf(m_path).forget();
    return written;
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    try {
        return SettingsStore().read(section, key, defaultValue);
    } catch (const SettingsError &) {
        return defaultValue;
    }
}

bool SaveSetting(const QString &section, const QString &key, const QString &value)
{
    return SettingsStore().write(section, key, value);
}
