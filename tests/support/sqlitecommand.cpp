/*
 * Runs one sqlite3 process in batch mode; a failure, a ten-second time-out and a result without
 * rows look alike.
 */
#include "sqlitecommand.h"

#include <QProcess>

QStringList Sqlite3(const QString &path, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
