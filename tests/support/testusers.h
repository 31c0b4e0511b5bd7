#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

// Unprivileged Unix users in one group of their own, made for one test and removed when it
// ends, so that what the file system refuses a user is not granted by root's privilege. Making
// them needs root (as the tests run in CI); available() says whether they can be made here.
class TestUsers
{
public:
    static bool available();

    explicit TestUsers(int count);
    ~TestUsers();
    TestUsers(const TestUsers &) = delete;
    TestUsers &operator=(const TestUsers &) = delete;

    bool isValid() const { return m_valid; }
    QString name(int user) const { return m_names[user]; }
    uid_t uid(int user) const { return m_uids[user]; }
    QString groupName() const { return m_group; }
    gid_t gid() const { return m_gid; }
    // A temporary folder the users can pass through (mode 0711), removed with the users.
    QString folder() const { return m_folder.path(); }

    struct Run {
        int exitCode = -1;  // -1: it did not start or did not end
        QByteArray out;
        QByteArray err;
    };
    // Runs the program as the user, with the group as its only group, under that umask, with
    // the environment given (nothing of the test's own).
    Run run(int user, const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment, int umask = 022) const;
    // The same, started and left running; its output channels are the test's own.
    std::unique_ptr<QProcess> start(int user, const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment, int umask = 022) const;

    // Gives the file or folder to the user (and the group).
    bool give(const QString &path, int user) const;

private:
    QTemporaryDir m_folder;
    bool m_valid = false;
    QString m_group;
    gid_t m_gid = 0;
    QStringList m_names;
    QList<uid_t> m_uids;
};
