// Secret memory: what it holds comes back as given, its pages are left out of core files and
// wiped for a forked child, the process is not dumpable once one exists, and the pages go
// when it is cleared.
#include <QFile>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/secretmemory.h"

namespace {

// The VmFlags of the mapping that holds the address; empty when none does.
QByteArray FlagsOfMappingAt(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool ok = false;
            const quintptr start = line.left(dash).toULongLong(&ok, 16);
            const quintptr end = line.mid(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
            if (ok)
                inside = start <= at && at < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

TEST(SecretMemory, HoldsTheTextAsUtf8AndMakesBase64OfIt)
{
    const struct {
        const char *what;
        QString text;
    } rows[] = {
        {"empty", QString()},
        {"one byte short of a group", QStringLiteral("ab")},
        {"whole groups", QStringLiteral("abcdef")},
        {"accents", QStringLiteral("pässwörd")},
        {"outside the BMP", QString::fromUtf8("\xf0\x9f\x94\x91 key")},
        {"NUL inside", QString::fromUtf16(u"a\0b", 3)},
    };
    for (const auto &row : rows) {
        const SecretBytes secret = SecretBytes::FromText(row.text);
        EXPECT_EQ(secret.view(), row.text.toUtf8()) << row.what;
        EXPECT_EQ(secret.data()[secret.size()], '\0') << row.what;
        EXPECT_EQ(secret.toBase64().view(), row.text.toUtf8().toBase64()) << row.what;
        SecretBytes longer = secret;
        longer.append(QByteArray(5000, 'x'));
        EXPECT_EQ(longer.view(), row.text.toUtf8() + QByteArray(5000, 'x')) << row.what << ", grown past a page";
    }
}

TEST(SecretMemory, ItsPagesAreLeftOutOfCoresWipedForAChildAndGoneWhenCleared)
{
    SecretBytes secret = SecretBytes::FromText(QStringLiteral("correct horse battery staple"));
    const char *where = secret.data();
    const QList<QByteArray> flags = FlagsOfMappingAt(where).split(' ');
    EXPECT_TRUE(flags.contains("dd")) << "not left out of core files: " << FlagsOfMappingAt(where).constData();
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0) << "the process can still be dumped";

    const pid_t child = ::fork();
    if (child == 0) {
        // The child's copy of the page is zeros.
        for (qsizetype i = 0; i < secret.size(); ++i) {
            if (where[i] != '\0')
                ::_exit(1);
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a forked child sees the secret";

    secret.clear();
    EXPECT_TRUE(secret.isEmpty());
    EXPECT_EQ(FlagsOfMappingAt(where), QByteArray()) << "the pages are still there";
}

} // namespace
