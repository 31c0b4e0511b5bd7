#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A larger file is no profile file: it is refused as unreadable.
constexpr qint64 MaxProfileFileBytes = 1024 * 1024;

// An INI file read and written the way the system's private profile functions do it: section
// and key names match without regard to case, blanks around keys and values do not count, and
// a write replaces the value in place (or adds the key at the end of its section, or the section
// at the end of the file) and keeps every other byte of the file as it was. Writes are atomic
// and serialised with a lock file, so several copies of the program can share one file. The
// file is the user's alone (0600); a file that is not a plain one is never read, and a link
// in its place is never written through.
class ProfileFile
{
public:
    explicit ProfileFile(QString path);

    // What a read found: the value after the first "=" without the blanks around it, nothing
    // when the key or the file is absent, or that the file is there but cannot be read.
    struct Lookup {
        std::optional<QString> value;
        bool unreadable = false;
    };
    Lookup lookUp(const QString &section, const QString &key) const;
    // Every value of the file, read once, as lookUp finds them.
    struct Values {
        bool unreadable = false;
        QHash<QString, QString> values;   // by ValueName
        std::optional<QString> value(const QString &section, const QString &key) const;
    };
    Values readAll() const;
    // The value, or nothing when it is absent or the file cannot be read.
    std::optional<QString> read(const QString &section, const QString &key) const;

    // False when the names or the value cannot be stored (a line break, a "]" in a section
    // name, a "=" in a key) or the file cannot be read or written; the file is then left as it
    // was. A file that cannot be read is never replaced.
    bool write(const QString &section, const QString &key, const QString &value);
    // Several values in one write: all of them are stored, or none (a new profile is never
    // left half written).
    struct Value {
        QString section, key, value;
    };
    bool write(const QList<Value> &values);

    // The lock file that serialises writes, beside the file.
    QString lockPath() const;

    static bool isValidSection(const QString &section);
    static bool isValidKey(const QString &key);
    static bool isValidValue(const QString &value);

private:
    QString m_path;
};
