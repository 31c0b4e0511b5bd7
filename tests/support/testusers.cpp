/*
 * Makes throwaway system users in one new group with the account tools, and runs programs as them.
 * The constructor works step by step and marks the object valid only at the end; whatever was made
 * before a failure is still removed by the destructor. Programs go through setpriv and a small
 * shell, whether run() waits for them or start() leaves them running. User numbers count from 0
 * and must be below the count that was made.
 */
#include "testusers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs an account tool; another test may hold the password files' lock for a moment.
bool RunTool(const QString &tool, const QStringList &arguments)
{
    // Up to 30 tries, with a pause of 100 to 299 ms between them so that competing tests fall out
    // of step. Only an error text that speaks of a lock or of trying again earns another try.
    for (int attempt = 0; attempt < 30; ++attempt) {
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(30000))
            return false;
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        const QByteArray said = process.readAllStandardError();
        if (!said.contains("lock") && !said.contains("try again"))
            return false;
        QThread::msleep(100 + QRandomGenerator::global()->bounded(200));
    }
    return false;
}

QString UniqueName(const char *prefix)
{
    // With the prefix rwu, process 4321 and the random number 0x1f this gives rwu4321x0000001f.
    return QStringLiteral("%1%2x%3").arg(QLatin1String(prefix)).arg(getpid()).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

bool TestUsers::available()
{
    return geteuid() == 0 && QFile::exists(QStringLiteral("/usr/sbin/useradd"))
        && QFile::exists(QStringLiteral("/usr/bin/setpriv"));
}

TestUsers::TestUsers(int count)
    : m_folder(QDir::tempPath() + QStringLiteral("/ringwell-users-XXXXXX"))
{
    // QTemporaryDir makes the folder for its owner alone; 0711 lets the users pass through without
    // listing it.
    if (!available() || !m_folder.isValid() || ::chmod(QFile::encodeName(m_folder.path()).constData(), 0711) != 0)
        return;
    m_group = UniqueName("rwg");
    if (!RunTool(QStringLiteral("/usr/sbin/groupadd"), {QStringLiteral("--system"), m_group}))
        return;
    const group *made = getgrnam(m_group.toLocal8Bit().constData());
    if (!made)
        return;
    // The entry lies in storage that a later lookup may overwrite, so its number is copied at
    // once.
    m_gid = made->gr_gid;
    for (int i = 0; i < count; ++i) {
        const QString user = UniqueName("rwu") + QString::number(i);
        if (!RunTool(QStringLiteral("/usr/sbin/useradd"),
                     {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                      QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                      QStringLiteral("--gid"), m_group, user}))
            return;
        // Noted before the lookup, so that the destructor removes the user even when the lookup
        // fails.
        m_names.append(user);
        const passwd *entry = getpwnam(user.toLocal8Bit().constData());
        if (!entry)
            return;
        m_uids.append(entry->pw_uid);
    }
    m_valid = true;
}

TestUsers::~TestUsers()
{
    // Users go first, because groupdel refuses a group that is still a user's primary group.
    for (const QString &user : m_names)
        RunTool(QStringLiteral("/usr/sbin/userdel"), {user});
    if (!m_group.isEmpty())
        RunTool(QStringLiteral("/usr/sbin/groupdel"), {m_group});
}

namespace {

void StartAs(QProcess &process, uid_t uid, gid_t gid, const QString &program, const QStringList &arguments,
             const QProcessEnvironment &environment, int umask)
{
    // The program becomes $0 and its arguments "$@", so the shell never splits or expands them.
    // The umask is written in octal, 022 as "022", and exec puts the program in the shell's place,
    // so its exit code comes through unchanged.
    process.setProcessEnvironment(environment);
    // setpriv drops every privilege with the change of user; the shell only sets the umask.
    QStringList command = {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                           QStringLiteral("--groups=%1").arg(gid), QStringLiteral("--"),
                           QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("umask %1 && exec \"$0\" \"$@\"").arg(umask, 3, 8, QLatin1Char('0')), program};
    command += arguments;
    process.start(QStringLiteral("/usr/bin/setpriv"), command);
}

} // namespace

TestUsers::Run TestUsers::run(int user, const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment, int umask) const
{
    Run result;
    QProcess process;
    StartAs(process, m_uids[user], m_gid, program, arguments, environment, umask);
    // After a minute the result keeps its -1 and no output, and the QProcess destructor kills what
    // still runs.
    if (!process.waitForFinished(60000))
        return result;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A program ended by a signal keeps -1 too, but its output is returned.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

std::unique_ptr<QProcess> TestUsers::start(int user, const QString &program, const QStringList &arguments,
                                           const QProcessEnvironment &environment, int umask) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    StartAs(*process, m_uids[user], m_gid, program, arguments, environment, umask);
    // The caller owns the process and has to wait for it; destroying the object kills the program.
    return process;
}

bool TestUsers::give(const QString &path, int user) const
{
    return ::chown(QFile::encodeName(path).constData(), m_uids[user], m_gid) == 0;
}
