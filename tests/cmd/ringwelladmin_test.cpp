// ringwell-admin add-user: the administrator puts the office's people into a post office's
// address book before they first start, so that they can be sent phone messages at once.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "mail/postoffice/postoffice.h"
#include "postofficefixture.h"

namespace {

struct AdminRun {
    int exitCode = -1;
    QString out;
    QString err;
};

AdminRun Admin(const QStringList &arguments)
{
    QProcess admin;
    admin.start(QStringLiteral(RINGWELL_ADMIN), arguments);
    AdminRun run;
    if (!admin.waitForFinished(30000) || admin.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = admin.exitCode();
    run.out = QString::fromUtf8(admin.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(admin.readAllStandardError()).trimmed();
    return run;
}

QByteArray UsersFile(const QString &postOffice)
{
    QFile file(postOffice + QStringLiteral("/users"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

class RingwellAdmin : public PostOfficeFixture
{
};

} // namespace

TEST_F(RingwellAdmin, AColleagueAddedBeforeTheirFirstStartCanBeSentAMessageAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(postOffice));
    MailUser &ann = signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));

    const AdminRun added = Admin({"add-user", postOffice, "Bob", "Bob", "Marsh"});
    EXPECT_EQ(added.exitCode, 0) << qPrintable(added.err);
    EXPECT_EQ(added.out, "bob added to the address book, as Bob Marsh");
    EXPECT_EQ(UsersFile(postOffice), "ann\tAnn Lee\nbob\tBob Marsh\n");

    SendTo(ann.messages, {QStringLiteral("Bob Marsh")}, QStringLiteral("PHONE: Dana"), QStringLiteral("Caller: Dana\r\n"),
           QStringLiteral("IPM.QVRRingwell.PhoneMsg"));
    EXPECT_EQ(filesIn(QStringLiteral("bob"), QStringLiteral("new")).size(), 1);

    // A new post office, as its administrator sets it up: the first colleague added makes its book.
    QTemporaryDir fresh;
    const AdminRun made = Admin({"add-user", fresh.path(), "dana", "Dana Ruiz"});
    EXPECT_EQ(made.exitCode, 0) << qPrintable(made.err);
    EXPECT_EQ(UsersFile(fresh.path()), "dana\tDana Ruiz\n");

    // Bob's first start finds himself in the book and leaves it as it is.
    signOn(QStringLiteral("bob"), QStringLiteral("Robert Marsh"));
    const AdminRun again = Admin({"add-user", postOffice, "bob", "Someone Else"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "bob is in the address book already, as Bob Marsh");
    EXPECT_EQ(UsersFile(postOffice), "ann\tAnn Lee\nbob\tBob Marsh\n");
}

TEST_F(RingwellAdmin, WhatCannotBeAddedIsRefusedAndTheBookStaysAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(postOffice));
    PostOffice(postOffice).addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const QByteArray book = UsersFile(postOffice);
    QTemporaryDir other;
    // A post office that only its owner may use: what root made there would lock the owner out.
    const QString owned = other.filePath(QStringLiteral("owned"));
    ASSERT_TRUE(QDir().mkpath(owned));
    ASSERT_EQ(::chmod(QFile::encodeName(owned).constData(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(owned).constData(), 65534, 65534), 0);
    }
    // An address book that is a link is never followed.
    const QString linked = other.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(postOffice + QStringLiteral("/users"), linked + QStringLiteral("/users")));

    const struct {
        const char *what;
        QStringList arguments;
        int exitCode;
        const char *said;
        QString folder;  // whose book must stay as it was
    } rows[] = {
        {"no command", {}, 2, "usage: ringwell-admin add-user", postOffice},
        {"too few arguments", {"add-user", postOffice, "bob"}, 2, "usage:", postOffice},
        {"a name that leads out of the folder", {"add-user", postOffice, "../bob", "Bob"}, 1, "is not a mailbox name", postOffice},
        {"a folder that is not there", {"add-user", other.filePath(QStringLiteral("gone")), "bob", "Bob"}, 1,
         "there is no post office folder", postOffice},
        {"an address book that is a link", {"add-user", linked, "bob", "Bob"}, 1, "symbolic link", postOffice},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const AdminRun run = Admin(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_TRUE(run.err.contains(QLatin1String(row.said))) << qPrintable(run.err);
        EXPECT_EQ(UsersFile(row.folder), book);
    }
    EXPECT_FALSE(QFileInfo::exists(other.filePath(QStringLiteral("gone"))));
    if (root) {
        const AdminRun run = Admin({"add-user", owned, "bob", "Bob"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("run ringwell-admin as that user"))) << qPrintable(run.err);
        EXPECT_EQ(QDir(owned).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }
}
