// --help and --version of every command, run as a user with no display whose home it may not
// write: each prints its text and exits 0, and nothing appears where it could have written.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "testusers.h"

TEST(InfoOptions, EveryCommandAnswersWithoutADisplayAndMakesNoFile)
{
    if (!TestUsers::available())
        GTEST_SKIP() << "making a user to run as needs root";
    TestUsers users(1);
    ASSERT_TRUE(users.isValid());
    // The test's own, empty and closed to the user; with no XDG variables every folder of the
    // program would be made under it, and the window registry under /tmp.
    const QString home = users.folder() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString registry = QStringLiteral("/tmp/ringwell-%1").arg(users.uid(0));
    ASSERT_FALSE(QFileInfo::exists(registry));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));

    const std::string version = " (Ringwell) " RINGWELL_VERSION "\n";
    const struct {
        const char *program;
        const char *option;
        std::string begins;
    } rows[] = {
        {RINGWELL_BINARY, "--help", "Usage: ringwell [COMMAND]\n"},
        {RINGWELL_BINARY, "--version", "ringwell" + version},
        {RINGHOOK_COMMAND, "--help", "Usage: ringhook COMMAND [IDENTIFIER]\n"},
        {RINGHOOK_COMMAND, "--version", "ringhook" + version},
    };
    for (const auto &row : rows) {
        const std::string what = QFileInfo(row.program).fileName().toStdString() + " " + row.option;
        const TestUsers::Run run = users.run(0, QString::fromUtf8(row.program), {QString::fromUtf8(row.option)}, environment);
        EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err.constData();
        EXPECT_TRUE(run.out.toStdString().starts_with(row.begins)) << what << ": " << run.out.constData();
        EXPECT_EQ(run.err.toStdString(), "") << what;
    }
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(registry));
}
