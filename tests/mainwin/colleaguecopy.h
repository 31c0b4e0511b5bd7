#pragma once

// A colleague's copy of the program, run as a process of its own with its own settings by the
// tests of two or more people of one office: which post office and mailbox it signs on to, and
// what it does there on its real main window.
// - ComposeByMouse, ComposeByKeys: composes the round-trip slip (roundtripslip.h) with the mouse
//   and typing, or by the keyboard alone, sends it, and prints the date and time the slip was
//   given after "DATE=" and "TIME=";
// - Send: composes the slip of SlipVariable (a JSON object of to, caller, company, phone, note)
//   and sends it;
// - Open: fetches and opens each pending message and prints the slips it showed after
//   "SLIPS=", as a JSON array of objects (date, time, to, caller, company, phone, note, ticked,
//   takenBy).
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace ColleagueCopy {
inline constexpr const char *OfficeVariable = "RINGWELL_COPY_OFFICE";
inline constexpr const char *MailboxVariable = "RINGWELL_COPY_MAILBOX";
inline constexpr const char *NameVariable = "RINGWELL_COPY_NAME";
inline constexpr const char *DoVariable = "RINGWELL_COPY_DO";
inline constexpr const char *SlipVariable = "RINGWELL_COPY_SLIP";
inline constexpr const char *SlipsPrefix = "SLIPS=";

inline constexpr const char *ComposeByMouse = "compose-by-mouse";
inline constexpr const char *ComposeByKeys = "compose-by-keys";
inline constexpr const char *Send = "send";
inline constexpr const char *Open = "open";

#ifdef COLLEAGUECOPY_HELPER
// Runs the copy of that person to its end and gives what it printed.
inline QString Run(const QString &office, const QString &mailbox, const QString &name, const char *what,
                   const QString &slip = QString())
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(OfficeVariable), office);
    environment.insert(QLatin1String(MailboxVariable), mailbox);
    environment.insert(QLatin1String(NameVariable), name);
    environment.insert(QLatin1String(DoVariable), QLatin1String(what));
    if (!slip.isEmpty())
        environment.insert(QLatin1String(SlipVariable), slip);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    copy.setProcessEnvironment(environment);
    copy.start(QStringLiteral(COLLEAGUECOPY_HELPER), {});
    EXPECT_TRUE(copy.waitForFinished(120000));
    const QString output = QString::fromUtf8(copy.readAllStandardOutput());
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString() << copy.readAllStandardError().toStdString();
    return output;
}

#endif

// The text a line of the output gives after the prefix; empty when no line begins with it.
inline QString Printed(const QString &output, const QString &prefix)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}
} // namespace ColleagueCopy
