/*
 * Runs desktop-file-validate on a desktop entry file and hands back its output, and splits the
 * entry's Exec line into words with GLib's key file and shell parsers.
 */
#include "desktopentry.h"

#include <QFile>
#include <QProcess>

#include <glib.h>

QString DesktopEntryComplaints(const QString &path)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run: ") + validate.errorString();
    const QString said = QString::fromUtf8(validate.readAll()).trimmed();
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    // Output that comes with a successful exit, such as a warning, is returned as well, so only
    // silence counts as no complaint.
    return said;
}

QStringList DesktopEntryCommand(const QString &path)
{
    QStringList command;
    GKeyFile *file = g_key_file_new();
    gchar *exec = nullptr;
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr))
        exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    // Stays null when the file, the key or its quoting cannot be read; g_strfreev and g_free
    // accept null, so every path shares one clean-up.
    gchar **argv = nullptr;
    if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
        // "%%" is the one field code a launcher turns into text of its own.
        for (gchar **argument = argv; *argument; ++argument)
            command.append(QString::fromUtf8(*argument).replace(QLatin1String("%%"), QLatin1String("%")));
    }
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(file);
    return command;
}
