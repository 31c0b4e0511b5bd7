#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the mail user helper as one user's copy of the program, the password on its input;
// gives what it printed, both streams, and sets the exit code (-1 when it did not end well).
inline QByteArray RunCopy(const QString &password, const QStringList &arguments, int *exitCode)
{
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral(MAILUSER_HELPER), arguments);
    copy.write(password.toUtf8() + '\n');
    copy.closeWriteChannel();
    *exitCode = copy.waitForFinished(90000) && copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    return copy.readAll();
}
