/*
 * Gives the fuzz targets a home folder, file access, input splitting and one way to fail. A failed
 * write also ends in Broken, so a target never goes on with a file it could not prepare.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include "privatehome.h"

const QString &FuzzHome()
{
    // Built on the first call and before path, which is read from it.
    static const PrivateHome home;
    static const QString path = home.path();
    return path;
}

void WriteFuzzFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Broken("the fuzz file cannot be written");
}

QByteArray ReadFuzzFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> SplitInput(const uint8_t *data, size_t size, int count)
{
    QList<QByteArray> parts;
    QByteArray rest(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int i = 0; i < count - 1; ++i) {
        // With count 2, "a\0b\0c" gives "a" and "b\0c"; with count 4, "a\0b" gives "a", "b" and
        // two empty parts.
        const qsizetype cut = rest.indexOf('\0');
        parts << (cut < 0 ? rest : rest.left(cut));
        rest = cut < 0 ? QByteArray() : rest.mid(cut + 1);
    }
    parts << rest;
    return parts;
}

void Broken(const char *rule)
{
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}
