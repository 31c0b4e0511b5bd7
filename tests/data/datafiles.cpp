/*
 * Fills a log file with test records through the program's own database classes, and runs the
 * helper program on a file to collect the lines it prints.
 */
#include "datafiles.h"

#include <QProcess>

QList<int> AddLogRows(const QString &path, const QList<LogRow> &rows)
{
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    Recordset log = db.OpenRecordset(QStringLiteral("Messages"));
    QList<int> ids;
    db.BeginTrans();
    for (const LogRow &row : rows) {
        log.AddNew();
        // An invalid date or a null To is left unset, so the field stays missing instead of
        // holding an empty value.
        if (row.dateSent.isValid())
            log.SetValue(QStringLiteral("DateSent"), row.dateSent);
        if (!row.to.isNull())
            log.SetValue(QStringLiteral("To"), row.to);
        log.SetValue(QStringLiteral("Caller"), row.caller);
        log.SetValue(QStringLiteral("Phone"), row.phone);
        log.SetValue(QStringLiteral("ReceiptRequested"), row.receiptRequested);
        log.SetValue(QStringLiteral("ReceiptAcknowledged"), row.receiptAcknowledged);
        log.Update();
        // Read after Update, when LastModified names the record just written.
        ids << int(log.LastModified().row);
    }
    db.CommitTrans();
    db.Close();
    return ids;
}

QStringList RunHelper(const QString &path, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(JETOPEN_HELPER), QStringList{path} + arguments);
    // Ends the helper's input, so it cannot wait on it.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return {QStringLiteral("timed out")};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
