#pragma once

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include "mail/mapi/mailerror.h"

#include "postofficefixture.h"

// A mail system with users, for the behaviour that every backend must show: the embedded
// post office, or the real servers (Dovecot and Postfix on 127.0.0.1) that scripts/test
// starts and names in RINGWELL_TEST_* variables.
class MailWorld
{
public:
    virtual ~MailWorld() = default;

    // Adds a user and signs them on; short names are the test's, the world makes them unique.
    virtual MailUser &addUser(const QString &shortName, const QString &displayName) = 0;
    // What a sender types to reach the user by name: their mailbox name or address.
    virtual QString mailboxOf(const QString &shortName) const = 0;
    virtual QString addressOf(const QString &shortName) const = 0;
    // Puts a message into the user's inbox as the mail system delivers one from outside,
    // exactly as given.
    virtual void deliverRaw(const QString &shortName, const QByteArray &message) = 0;

    // Waits until the user's inbox holds that many messages of any class: delivery through a
    // server takes a moment. False when they do not arrive.
    bool waitForInbox(MailUser &user, int count, int ms = 30000)
    {
        MapiMessages all;
        all.SetSessionID(user.session.SessionID());
        all.SetFetchMsgType(QString());
        const QDeadlineTimer deadline(ms);
        for (;;) {
            all.Fetch();
            if (all.MsgCount() >= count)
                return all.MsgCount() == count;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
    }
};

class PostOfficeWorld : public MailWorld
{
public:
    explicit PostOfficeWorld(QString postOffice) : m_postOffice(std::move(postOffice)) {}

    MailUser &addUser(const QString &shortName, const QString &displayName) override
    {
        const QString values[][2] = {{QStringLiteral("Kind"), QStringLiteral("postoffice")},
                                     {QStringLiteral("PostOffice"), m_postOffice},
                                     {QStringLiteral("Mailbox"), shortName},
                                     {QStringLiteral("DisplayName"), displayName}};
        for (const auto &value : values)
            EXPECT_TRUE(SaveProfileValue(shortName, value[0], value[1]));
        auto user = std::make_unique<MailUser>();
        user->session.SetLogonUI(false);
        user->session.SetDownLoadMail(false);
        user->session.SetUserName(shortName);
        user->session.SignOn();
        user->messages.SetSessionID(user->session.SessionID());
        m_users.push_back(std::move(user));
        return *m_users.back();
    }
    QString mailboxOf(const QString &shortName) const override { return shortName; }
    QString addressOf(const QString &shortName) const override { return shortName + QStringLiteral("@postoffice"); }
    void deliverRaw(const QString &shortName, const QByteArray &message) override
    {
        const QString name = QStringLiteral("%1.M%2P1.test").arg(QDateTime::currentSecsSinceEpoch()).arg(++m_delivered);
        const QString maildir = m_postOffice + QLatin1Char('/') + shortName;
        QFile file(maildir + QStringLiteral("/tmp/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        ASSERT_EQ(file.write(message), message.size());
        file.close();
        ASSERT_TRUE(file.rename(maildir + QStringLiteral("/new/") + name));
    }

private:
    QString m_postOffice;
    std::vector<std::unique_ptr<MailUser>> m_users;
    int m_delivered = 0;
};

// Hands a message to Dovecot's LMTP service at host:port, as a mail server delivering it would.
inline bool DeliverByLmtp(const QString &lmtp, const QString &recipient, const QByteArray &message)
{
    constexpr int Wait = 30000;  // bounds a server that does not answer
    QTcpSocket socket;
    socket.connectToHost(lmtp.section(QLatin1Char(':'), 0, 0), quint16(lmtp.section(QLatin1Char(':'), 1).toUInt()));
    if (!socket.waitForConnected(Wait))
        return false;
    const auto reply = [&](const char *code) {
        for (;;) {
            while (!socket.canReadLine())
                if (!socket.waitForReadyRead(Wait))
                    return false;
            const QByteArray line = socket.readLine();
            if (line.startsWith(QByteArray(code) + '-'))
                continue;
            return line.startsWith(QByteArray(code) + ' ');
        }
    };
    const auto say = [&](const QByteArray &line) { socket.write(line + "\r\n"); };
    if (!reply("220"))
        return false;
    say("LHLO localhost");
    if (!reply("250"))
        return false;
    say("MAIL FROM:<>");
    if (!reply("250"))
        return false;
    say("RCPT TO:<" + recipient.toUtf8() + '>');
    if (!reply("250"))
        return false;
    say("DATA");
    if (!reply("354"))
        return false;
    QByteArray lines = message;
    lines.replace("\r\n", "\n");
    for (const QByteArray &line : lines.split('\n'))
        say(line.startsWith('.') ? '.' + line : line);
    say(".");
    const bool delivered = reply("250");
    say("QUIT");
    return delivered;
}

class ImapWorld : public MailWorld
{
public:
    // Fails the test when the servers are not there: these tests never skip.
    ImapWorld()
    {
        for (const char *name : {"RINGWELL_TEST_IMAPS_PORT", "RINGWELL_TEST_SMTP_PORT", "RINGWELL_TEST_CA_FILE",
                                 "RINGWELL_TEST_MAIL_DOMAIN", "RINGWELL_TEST_MAILSERVERS_SCRIPT"}) {
            if (qEnvironmentVariableIsEmpty(name))
                ADD_FAILURE() << "no test mail servers: " << name << " is not set (scripts/test starts them)";
        }
        m_book = m_folder.path() + QStringLiteral("/book.vcf");
    }

    static QString Env(const char *name) { return qEnvironmentVariable(name); }

    // A unique name on the shared servers, so that parallel tests never share a mailbox.
    QString uniqueName(const QString &shortName) const
    {
        return shortName + QLatin1Char('-') + m_tag;
    }

    // Makes the account on the servers; gives its password.
    QString makeAccount(const QString &user)
    {
        const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_passwords.append(password);
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(Env("RINGWELL_TEST_MAILSERVERS_SCRIPT"),
                     {QStringLiteral("adduser"), Env("RINGWELL_TEST_MAILSERVERS"), user, password});
        EXPECT_TRUE(script.waitForFinished(60000) && script.exitCode() == 0)
            << "adduser " << qPrintable(user) << ": " << script.readAll().constData();
        return password;
    }

    // A new account with an imap profile of its own name; gives the profile and password.
    std::pair<QString, QString> account(const QString &shortName, const QString &displayName)
    {
        const QString user = uniqueName(shortName);
        const QString password = makeAccount(user);
        writeProfile(user, user, displayName);
        return {user, password};
    }

    // Writes an imap profile named after the user for these servers.
    void writeProfile(const QString &profile, const QString &user, const QString &displayName)
    {
        const QString values[][2] = {
            {QStringLiteral("Kind"), QStringLiteral("imap")},
            {QStringLiteral("Address"), user + QLatin1Char('@') + Env("RINGWELL_TEST_MAIL_DOMAIN")},
            {QStringLiteral("DisplayName"), displayName},
            {QStringLiteral("User"), user},
            {QStringLiteral("ImapHost"), QStringLiteral("localhost")},
            {QStringLiteral("ImapPort"), Env("RINGWELL_TEST_IMAPS_PORT")},
            {QStringLiteral("ImapSecurity"), QStringLiteral("tls")},
            {QStringLiteral("SmtpHost"), QStringLiteral("localhost")},
            {QStringLiteral("SmtpPort"), Env("RINGWELL_TEST_SMTP_PORT")},
            {QStringLiteral("SmtpSecurity"), QStringLiteral("starttls")},
            {QStringLiteral("CaFile"), Env("RINGWELL_TEST_CA_FILE")},
            {QStringLiteral("AddressBook"), m_book},
            {QStringLiteral("Timeout"), QStringLiteral("30")},
        };
        for (const auto &value : values)
            EXPECT_TRUE(SaveProfileValue(profile, value[0], value[1]));
    }

    // Signs on to a profile; gives the error number, 0 when signed on.
    static std::int64_t signOn(MailUser &user, const QString &profile, const QString &password, QString *description = nullptr)
    {
        user.session.SetLogonUI(false);
        user.session.SetDownLoadMail(false);
        user.session.SetUserName(profile);
        user.session.SetPassword(password);
        try {
            user.session.SignOn();
        } catch (const MailError &error) {
            if (description)
                *description = error.description();
            return error.number();
        }
        user.messages.SetSessionID(user.session.SessionID());
        return 0;
    }

    // Every password handed out, to look for where it must not be.
    QStringList passwords() const { return m_passwords; }

    MailUser &addUser(const QString &shortName, const QString &displayName) override
    {
        const QString user = uniqueName(shortName);
        const QString password = makeAccount(user);
        writeProfile(user, user, displayName);
        QFile book(m_book);
        EXPECT_TRUE(book.open(QIODevice::Append));
        book.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + displayName.toUtf8() + "\r\nEMAIL:"
                   + addressOf(shortName).toUtf8() + "\r\nEND:VCARD\r\n");
        book.close();

        auto signedOn = std::make_unique<MailUser>();
        QString why;
        EXPECT_EQ(signOn(*signedOn, user, password, &why), 0) << qPrintable(why);
        m_users.push_back(std::move(signedOn));
        return *m_users.back();
    }
    QString mailboxOf(const QString &shortName) const override { return uniqueName(shortName); }
    QString addressOf(const QString &shortName) const override
    {
        return uniqueName(shortName) + QLatin1Char('@') + Env("RINGWELL_TEST_MAIL_DOMAIN");
    }
    void deliverRaw(const QString &shortName, const QByteArray &message) override
    {
        ASSERT_TRUE(DeliverByLmtp(Env("RINGWELL_TEST_LMTP"), addressOf(shortName), message));
    }

private:
    QTemporaryDir m_folder;
    QString m_book;
    QString m_tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    QStringList m_passwords;
    std::vector<std::unique_ptr<MailUser>> m_users;
};

// A Dovecot and Postfix of the test's own, for a test that stops, starts or changes them while
// the shared pair goes on serving the other tests. Started when made, stopped when destroyed.
class PrivateMailServers
{
public:
    PrivateMailServers()
    {
        EXPECT_TRUE(m_folder.isValid());
        EXPECT_TRUE(run({QStringLiteral("start"), m_folder.path()})) << "the test's own mail servers did not start";
        QFile file(m_folder.path() + QStringLiteral("/servers.env"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.startsWith("export "))
                continue;
            const QByteArray pair = line.mid(7);
            const qsizetype equals = pair.indexOf('=');
            m_env.insert(QString::fromUtf8(pair.left(equals)), QString::fromUtf8(pair.mid(equals + 1)).remove(QLatin1Char('\'')));
        }
    }
    ~PrivateMailServers() { run({QStringLiteral("stop"), m_folder.path()}); }
    PrivateMailServers(const PrivateMailServers &) = delete;
    PrivateMailServers &operator=(const PrivateMailServers &) = delete;

    // Start again on the same ports, with the same users.
    bool start() { return run({QStringLiteral("start"), m_folder.path()}); }
    bool stop() { return run({QStringLiteral("stop"), m_folder.path()}); }
    bool addUser(const QString &user, const QString &password)
    {
        return run({QStringLiteral("adduser"), m_folder.path(), user, password});
    }
    bool setPassword(const QString &user, const QString &password)
    {
        return run({QStringLiteral("passwd"), m_folder.path(), user, password});
    }
    // Points an imap profile that ImapWorld wrote at these servers.
    void serve(const QString &profile) const
    {
        EXPECT_TRUE(SaveProfileValue(profile, QStringLiteral("ImapPort"), env("RINGWELL_TEST_IMAPS_PORT")));
        EXPECT_TRUE(SaveProfileValue(profile, QStringLiteral("SmtpPort"), env("RINGWELL_TEST_SMTP_PORT")));
        EXPECT_TRUE(SaveProfileValue(profile, QStringLiteral("CaFile"), env("RINGWELL_TEST_CA_FILE")));
    }
    QString env(const char *name) const { return m_env.value(QLatin1String(name)); }
    QString folder() const { return m_folder.path(); }
    // What Dovecot has logged so far.
    QByteArray dovecotLog() const
    {
        QFile log(m_folder.path() + QStringLiteral("/dovecot.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    bool run(const QStringList &arguments)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(qEnvironmentVariable("RINGWELL_TEST_MAILSERVERS_SCRIPT"), arguments);
        const bool ok = script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "mailservers " << qPrintable(arguments.join(QLatin1Char(' '))) << ": " << script.readAll().constData();
        return ok;
    }

    QTemporaryDir m_folder{QStringLiteral("/tmp/rw-servers-XXXXXX")};
    QHash<QString, QString> m_env;
};

// Every file under the folder whose bytes hold the text.
inline QStringList FilesHolding(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

enum class Backend { PostOffice, Imap };

inline void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::PostOffice ? "the post office" : "IMAP and SMTP");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::PostOffice ? "postoffice" : "imap";
}

// A behaviour test run once on each backend.
class EveryBackend : public PostOfficeFixture, public ::testing::WithParamInterface<Backend>
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        if (GetParam() == Backend::PostOffice)
            world = std::make_unique<PostOfficeWorld>(postOffice);
        else
            world = std::make_unique<ImapWorld>();
    }
    void TearDown() override
    {
        world.reset();
        PostOfficeFixture::TearDown();
    }

    std::unique_ptr<MailWorld> world;
};
