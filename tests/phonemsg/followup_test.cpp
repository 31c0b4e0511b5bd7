// The body of a follow-up receipt: what any mail program shows, and what the sender's copy reads
// back from it, or refuses.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "phonemsg/followup.h"

namespace {

// Differs between actions in two fields only: the action itself, and forwardedTo, which is filled
// for Forwarded alone, since a forward that names nobody is refused when read.
FollowUp Sample(FollowUpAction action)
{
    FollowUp followUp;
    followUp.logId = QStringLiteral("17");
    followUp.action = action;
    followUp.who = QStringLiteral("Ann Lee");
    // A fixed offset of 3600 seconds, written as +01:00 in the body. The odd 30 seconds show that
    // the round trip keeps them.
    followUp.when = QDateTime(QDate(2026, 12, 31), QTime(14, 5, 30), QTimeZone(3600));
    if (action == FollowUpAction::Forwarded)
        followUp.forwardedTo = QStringLiteral("Cy Dunn; Fay Wu");
    return followUp;
}

TEST(FollowUpBody, IsShortPlainTextThatReadsBackWhole)
{
    const FollowUp forward = Sample(FollowUpAction::Forwarded);
    const QString body = FollowUpBody(forward);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Follow-up: Forwarded\r\nBy: Ann Lee\r\nOn: "))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("Forwarded to: Cy Dunn; Fay Wu\r\nTime: 2026-12-31T14:05:30+01:00\r\n")))
        << body.toStdString();
    for (FollowUpAction action : {FollowUpAction::ReturnedCall, FollowUpAction::LeftMessage, FollowUpAction::TryAgain,
                                  FollowUpAction::Forwarded}) {
        const FollowUp sent = Sample(action);
        // The identifier is passed with blanks around it, yet the result must equal a record whose
        // logId is "17", so the reader trims it.
        const auto read = ReadFollowUp(QStringLiteral(" 17 "), FollowUpBody(sent));
        ASSERT_TRUE(read.has_value()) << FollowUpActionText(action).toStdString();
        EXPECT_EQ(*read, sent);
        // QDateTime's == compares instants, so 13:05:30Z would equal 14:05:30+01:00. The sender's
        // offset therefore needs a check of its own.
        EXPECT_EQ(read->when.offsetFromUtc(), 3600);
        EXPECT_EQ(FollowUpActionFromKey(FollowUpActionKey(action)), action);
    }
    // A name with a line break in it cannot add a line of its own.
    FollowUp sly = Sample(FollowUpAction::ReturnedCall);
    // If the break survived, the body would hold a second Time line. The time read back must still
    // be the one in 2026, not 1999.
    sly.who = QStringLiteral("Ann\r\nTime: 1999-01-01T00:00:00Z");
    const auto read = ReadFollowUp(QStringLiteral("17"), FollowUpBody(sly));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->when, sly.when);
}

TEST(FollowUpBody, ABodyThatIsNoFollowUpIsRefused)
{
    // Each altered body below starts from this one. The test above reads a Left Message body back,
    // so a refusal here comes from the one change made to it.
    const QString good = FollowUpBody(Sample(FollowUpAction::LeftMessage));
    // The added line is well formed in itself; it is refused because the label now occurs twice.
    QString twoTimes = good + QStringLiteral("Time: 2026-12-31T15:00:00+01:00\r\n");
    QString noZone = good;
    noZone.replace(QStringLiteral("+01:00"), QString());
    QString noBy = good;
    noBy.replace(QStringLiteral("By: Ann Lee\r\n"), QString());
    QString unknown = good;
    unknown.replace(QStringLiteral("Left Message"), QStringLiteral("Deleted"));
    QString forwardToNobody = good;
    // Only the action's text changes, so the body claims a forward but has no "Forwarded to:"
    // line.
    forwardToNobody.replace(QStringLiteral("Left Message"), QStringLiteral("Forwarded"));
    QString longName = good;
    longName.replace(QStringLiteral("Ann Lee"), QString(300, QLatin1Char('x')));
    QString badDate = good;
    badDate.replace(QStringLiteral("2026-12-31"), QStringLiteral("2026-13-31"));
    // The last row puts 1 << 20, that is 1,048,576, blanks behind a good body, so that its size is
    // all there is to object to.
    const struct {
        const char *what;
        QString body;
    } rows[] = {
        {"empty", QString()},
        {"a plain note", QStringLiteral("Called her back, all sorted.")},
        {"a label given twice", twoTimes},
        {"a time without its offset", noZone},
        {"an impossible date", badDate},
        {"nobody named", noBy},
        {"an action no box has", unknown},
        {"a forward to nobody", forwardToNobody},
        {"a name longer than the log keeps", longName},
        {"a huge body", good + QString(1 << 20, QLatin1Char(' '))},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(ReadFollowUp(QStringLiteral("17"), row.body).has_value()) << row.what;
}

}  // namespace
