#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "data/jet/dbengine.h"
#include "sqlitecommand.h"

// A folder for the database files of one test.
class DataFolder
{
public:
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// One record of the log, as a test writes it.
struct LogRow {
    QDateTime dateSent;   // invalid: no DateSent
    QString to;           // null: no To
    QString caller;
    QString phone;
    int receiptRequested = 0;
    int receiptAcknowledged = 0;
};

// Adds the records to the log file at the path (which must exist) and returns their IDs.
QList<int> AddLogRows(const QString &path, const QList<LogRow> &rows);

// The output lines of the helper program run on the file.
QStringList RunHelper(const QString &path, const QStringList &arguments);
