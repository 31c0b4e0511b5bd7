#pragma once

#include <QString>

#include <optional>

// An INI file read and written the way the system's private profile functions do it: section
// and key names match without regard to case, every other line of the file is kept as it
// stands, and a write replaces the value in place (or adds the key at the end of its section,
// or the section at the end of the file). Writes are atomic and serialised with a lock file, so
// several copies of the program can share one file.
class ProfileFile
{
public:
    explicit ProfileFile(QString path);

    // The value exactly as it stands after the first "=", or nothing when the key is absent.
    std::optional<QString> read(const QString &section, const QString &key) const;

    // False when the names or the value cannot be stored (a line break, a "]" in a section
    // name, a "=" in a key) or the file cannot be written; the file is then left as it was.
    bool write(const QString &section, const QString &key, const QString &value);

    static bool isValidSection(const QString &section);
    static bool isValidKey(const QString &key);
    static bool isValidValue(const QString &value);

private:
    QString m_path;
};
