// The General collating order that text fields and their indexes sort by.
#include <gtest/gtest.h>

#include "data/jet/generalorder.h"
#include "qtprint.h"

namespace {

// Runs GeneralCompare over fixed pairs and then over triples drawn from one mixed list. The first
// test pins the exact result for pairs that differ in case, accent, blanks, digits or length. The
// second checks that the results fit together into one order, which single pairs can't show.
TEST(GeneralOrder, IgnoresCaseAndSortsAccentsWithTheirLetters)
{
    // order is the exact value expected for left against right, so GeneralCompare has to return
    // -1, 0 or 1 and not just some number of the right sign.
    struct Case {
        const char *what;
        QString left;
        QString right;
        int order;
    };
    const QList<Case> cases = {
        {"case is ignored", QStringLiteral("jones"), QStringLiteral("JONES"), 0},
        {"... beyond ASCII too", QString::fromUtf8("Åsa Öberg"), QString::fromUtf8("åSA öBERG"), 0},
        {"one letter typed two ways", QString::fromUtf8("\u00c5sa"), QString::fromUtf8("A\u030asa"), 0},
        {"an accent makes another text, after the plain one", QStringLiteral("Jones"), QString::fromUtf8("Jonés"), -1},
        {"an accented letter sorts with its base letter", QString::fromUtf8("Jonés"), QStringLiteral("Jonet"), -1},
        {"Ö sorts with O, not after Z", QString::fromUtf8("Ölund"), QStringLiteral("Zeta"), -1},
        {"a typed prefix comes before its names", QStringLiteral("ok"), QString::fromUtf8("Ölund"), -1},
        {"a blank comes before letters", QStringLiteral("John Smith"), QStringLiteral("Johnson"), -1},
        {"a prefix comes first", QStringLiteral("jo"), QStringLiteral("Jones"), -1},
        {"digits before letters", QStringLiteral("3M"), QStringLiteral("Acme"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GeneralCompare(c.left, c.right), c.order);
        // Swapping the arguments must flip the sign: "jo" against "Jones" gives -1, so "Jones"
        // against "jo" must give 1.
        EXPECT_EQ(GeneralCompare(c.right, c.left), -c.order);
    }
}

// An index relies on the order being transitive, with ASCII-only and other texts mixed.
TEST(GeneralOrder, IsTransitive)
{
    const QStringList texts = {QStringLiteral("jones"), QStringLiteral("Jones"), QString::fromUtf8("Jonés"),
                               QString::fromUtf8("JONÉS"), QStringLiteral("Jonet"), QString::fromUtf8("Ölund"),
                               QStringLiteral("olund"), QStringLiteral("Olz"), QStringLiteral("Zeta"),
                               QString::fromUtf8("Åsa"), QStringLiteral("asa"), QStringLiteral("Ab"),
                               QStringLiteral(""), QStringLiteral(" "), QString::fromUtf8("Ærø")};
    // 15 texts give 15 * 15 * 15 = 3375 triples, including those that repeat a text.
    for (const QString &a : texts)
        for (const QString &b : texts)
            for (const QString &c : texts) {
                const int ab = GeneralCompare(a, b);
                const int bc = GeneralCompare(b, c);
                // For example jones, Jonés, Jonet: both neighbouring pairs give -1, so jones
                // against Jonet may not give 1.
                if (ab <= 0 && bc <= 0) {
                    EXPECT_LE(GeneralCompare(a, c), 0) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
                }
                // The check above would accept -1 here, so equality needs its own: equal texts
                // must stay equal through a third.
                if (ab == 0 && bc == 0) {
                    EXPECT_EQ(GeneralCompare(a, c), 0);
                }
            }
}

} // namespace
