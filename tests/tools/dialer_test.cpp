// Dialling the slip's phone number: what reaches the desktop's dialling application, and what
// the user is told when it cannot be reached.
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "mainwin/frmmain.h"
#include "platform/telephony.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

const QString DialerError = QStringLiteral("Dialer Error");
constexpr int OkCancelExclamation = MsgBoxStyle::OkCancel + MsgBoxStyle::Exclamation;

AskedBox EmptyNumberBox()
{
    return {QStringLiteral("Enter a number to dial in the Phone text box"), MsgBoxStyle::OkCancel + MsgBoxStyle::Information,
            QStringLiteral("Phone Dialer")};
}

AskedBox DialerErrorBox(const QString &number, const QString &reason)
{
    return {QStringLiteral("Your request to dial '") + number + QStringLiteral("' could not be fulfilled because ") + reason,
            OkCancelExclamation, DialerError};
}

// ASSERT_TRUE returns from the function it stands in, so this one has to be void, and a failure
// here does not stop the calling test by itself.
void WriteFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// The desktop of the test's own: only the folders under its private HOME list applications,
// so that no handler of the machine's takes the tel: links. Set before the first dial: the
// desktop's lists are read once a process.
void UseOwnDesktop()
{
    // Both folders are left empty. Unset variables would not do, because the standard then falls
    // back to the system's own folders.
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/system-data"));
    QDir().mkpath(home + QStringLiteral("/system-config"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home + QStringLiteral("/system-data")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home + QStringLiteral("/system-config")));
}

// Registers a program as the desktop's handler of tel: links, as a desktop file and the
// user's choice of default application.
void RegisterTelHandler(const QString &program)
{
    // The desktop file says the program can open tel: links, and mimeapps.list makes it the
    // default. Both variables must be set by now: an unset one reads as empty and would put the
    // files under the root folder.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    WriteFile(applications + QStringLiteral("/ringwell-test-dialer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Test Dialer\nExec=\"" + QFile::encodeName(program)
                  + "\" %u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n");
    WriteFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/tel=ringwell-test-dialer.desktop\n");
}

// What the recording handler was started with: one list of arguments a start.
class HandlerRecord
{
public:
    HandlerRecord()
        : m_file(QDir::homePath() + QStringLiteral("/tel-starts"))
    {
        // The handler process inherits this variable and learns from it where to write, so the
        // record has to be constructed before the first dial.
        qputenv("RINGWELL_TEL_RECORD", QFile::encodeName(m_file));
    }

    std::vector<QStringList> starts() const
    {
        QFile file(m_file);
        // No file yet means that no start has been recorded.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each argument stands on a line of its own and a "--" line closes a start. Parsing begins
        // with one open list, and each "--" opens the next: "tel:1\n--\n" gives {"tel:1"} and an
        // empty list.
        std::vector<QStringList> starts(1);
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line == "--")
                starts.emplace_back();
            else if (!line.isEmpty())
                starts.back() << QString::fromUtf8(line);
        }
        // The last list is still open: either empty or a start the handler has not finished
        // writing. Dropping it means that only complete starts are counted.
        starts.pop_back();
        return starts;
    }

    // The handler runs on its own: wait until it was started that many times.
    bool waitForStarts(size_t count) const
    {
        // qWaitFor keeps the event loop running between looks at the file, and gives up after 10
        // seconds.
        return QTest::qWaitFor([&] { return starts().size() >= count; }, 10000);
    }

private:
    QString m_file;
};

std::unique_ptr<frmMain> ShownWindow()
{
    auto window = std::make_unique<frmMain>();
    window->show();
    return window;
}

struct DialRow {
    const char *what;
    // Null stands for the number with shell characters, which is put together at run time because
    // it contains the marker's path.
    const char *field;
    const char *url;  // what the handler gets; none when it is not started
    std::optional<AskedBox> box;
};

TEST(DialTest, TheHandlerGetsTheNumberAsTypedOrTheUserIsTold)
{
    UseOwnDesktop();
    RegisterTelHandler(QStringLiteral(TEL_RECORDER));
    HandlerRecord record;
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    // This file appears only if a shell has run part of the number; its absence is checked at the
    // end.
    const QString marker = QDir::homePath() + QStringLiteral("/ran");
    // The single arg() call fills all three places, so each of the three shell forms would create
    // the same file.
    const QString shellNumber = QStringLiteral("555-0142; touch %1 $(touch %1) `touch %1`").arg(marker);
    const QString invalid = QStringLiteral("the number you specified is invalid.");

    const DialRow rows[] = {
        {"blanks around the number go", "  555-1234 ", "tel:555-1234", {}},
        {"separators and blanks reach the handler as typed", "(555) 123-4567", "tel:(555)%20123-4567", {}},
        {"an international number keeps its plus", "+1 555.0142", "tel:+1%20555.0142", {}},
        {"an empty field asks for a number", "", nullptr, EmptyNumberBox()},
        {"a field of blanks counts as empty", "    ", nullptr, EmptyNumberBox()},
        {"words are no number", "ask at desk", nullptr, DialerErrorBox(QStringLiteral("ask at desk"), invalid)},
        {"shell characters are no number and run nothing", nullptr, nullptr, DialerErrorBox(shellNumber, invalid)},
        {"a number after a refused one still goes", "555 0100", "tel:555%200100", {}},
    };
    // Counts starts over the whole table, since the record file is not emptied between rows; the
    // current row's start is therefore at index started - 1.
    size_t started = 0;
    for (const DialRow &row : rows) {
        SCOPED_TRACE(row.what);
        const QString field = row.field ? QString::fromUtf8(row.field) : shellNumber;
        // Boxes also pile up from row to row, so they are cleared to leave just those of this
        // dial.
        boxes.boxes().asked.clear();
        window->SetSlipText(6, field);
        window->ToolbarButtonClick(QStringLiteral("Dial"));

        // Dialling trims only what it sends: "  555-1234 " stays in the field with its blanks.
        EXPECT_EQ(window->SlipText(6), field);
        if (row.box)
            EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{*row.box});
        else
            EXPECT_TRUE(boxes.boxes().asked.empty());
        // Refused rows end here without waiting. A handler started for one of them would add a
        // surplus entry and upset the later comparisons.
        if (!row.url)
            continue;
        ++started;
        ASSERT_TRUE(record.waitForStarts(started));
        const QStringList arguments = record.starts()[started - 1];
        EXPECT_EQ(arguments, QStringList{QString::fromUtf8(row.url)});
        // Without the 4 characters of "tel:" the rest decodes back to the typed number:
        // "(555)%20123-4567" becomes "(555) 123-4567".
        EXPECT_EQ(QUrl::fromPercentEncoding(arguments.value(0).mid(4).toUtf8()), field.trimmed());
    }
    EXPECT_EQ(record.starts().size(), started);
    EXPECT_FALSE(QFile::exists(marker));
}

// Where no dialling application can take the request.
struct NoHandlerRow {
    const char *what;
    const char *program;  // registered as the handler; none: nothing registered
};

// GoogleTest finds this overload through the row's namespace and prints the text for a parameter
// instead of its raw bytes, so it has to stay beside the type.
void PrintTo(const NoHandlerRow &row, std::ostream *os)
{
    *os << row.what;
}

class NoHandlerTest : public ::testing::TestWithParam<NoHandlerRow>
{
};

TEST_P(NoHandlerTest, GivesTheNoDialerBox)
{
    // Has to come before the window and the dial, as does any registration, so that the lookup
    // meets the test's own folders.
    UseOwnDesktop();
    if (GetParam().program)
        RegisterTelHandler(QString::fromUtf8(GetParam().program));
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    window->SetSlipText(6, QStringLiteral("555-1234"));
    window->ToolbarButtonClick(QStringLiteral("Dial"));
    EXPECT_EQ(boxes.boxes().asked,
              std::vector<AskedBox>{DialerErrorBox(
                  QStringLiteral("555-1234"),
                  QStringLiteral("no Windows Telephony dialing application is running and none could be started."))});
}

// Test names may not contain blanks, so the rows' texts cannot serve and the names are chosen by
// index. A third row would also be called ProgramMissing, and duplicate names are refused.
INSTANTIATE_TEST_SUITE_P(Handlers, NoHandlerTest,
                         ::testing::Values(NoHandlerRow{"nothing registered", nullptr},
                                           NoHandlerRow{"the registered program is missing", "/nonexistent/ringwell-dialer"}),
                         [](const auto &info) { return info.index == 0 ? "NothingRegistered" : "ProgramMissing"; });

// Answers that no desktop gives but other telephony may: the rest of the reason table.
class AnsweringTelephony : public TelephonyService
{
public:
    explicit AnsweringTelephony(std::optional<int> answer)
        : m_answer(answer)
    {
    }
    // Nothing is dialled: the address is noted for the test, and the answer fixed at construction
    // comes back for each call.
    std::optional<int> requestMakeCall(const QString &destAddress) override
    {
        asked << destAddress;
        return m_answer;
    }
    QStringList asked;

private:
    std::optional<int> m_answer;
};

TEST(DialTest, EachAnswerOfTheTelephonyHasItsBox)
{
    const struct {
        const char *what;
        // An empty answer differs from 0: 0 means the request was taken and shows no box, while no
        // value means there is no telephony. Only -3 has a reason of its own here; -1 and the
        // positive 7 share the unspecified error.
        std::optional<int> answer;
        std::optional<AskedBox> box;
    } rows[] = {
        {"taken", 0, {}},
        {"queue full", -3, DialerErrorBox(QStringLiteral("555-1234"), QStringLiteral("the queue of pending Windows Telephone dialing requests is full."))},
        {"another failure", -1, DialerErrorBox(QStringLiteral("555-1234"), QStringLiteral("of an unspecified error."))},
        {"an answer of no known meaning", 7, DialerErrorBox(QStringLiteral("555-1234"), QStringLiteral("of an unspecified error."))},
        {"no telephony at all", std::nullopt,
         AskedBox{QStringLiteral("Unable to Dial.  TAPI not installed"), MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation,
                  QStringLiteral("MAPI Ringwell")}},
    };
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto telephony = std::make_unique<AnsweringTelephony>(row.answer);
        // Taken before ownership moves away, so that the recorded calls can still be read. It is
        // good only while this service stays installed.
        AnsweringTelephony *asked = telephony.get();
        auto previous = InstallTelephonyService(std::move(telephony));
        boxes.boxes().asked.clear();
        window->SetSlipText(6, QStringLiteral(" 555-1234"));
        window->ToolbarButtonClick(QStringLiteral("Dial"));
        // Asked exactly once and without the leading blank, even in the row whose answer says
        // there is no telephony.
        EXPECT_EQ(asked->asked, QStringList{QStringLiteral("555-1234")});
        if (row.box)
            EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{*row.box});
        else
            EXPECT_TRUE(boxes.boxes().asked.empty());
        InstallTelephonyService(std::move(previous));
    }
}

} // namespace
