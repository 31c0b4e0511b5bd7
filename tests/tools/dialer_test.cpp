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
#include "owndesktop.h"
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

// The box quotes the number without its outer blanks, so a field of " 555-1234" is expected here
// as "555-1234".
AskedBox DialerErrorBox(const QString &number, const QString &reason)
{
    return {QStringLiteral("Your request to dial '") + number + QStringLiteral("' could not be fulfilled because ") + reason,
            OkCancelExclamation, DialerError};
}

std::unique_ptr<frmMain> ShownWindow()
{
    auto window = std::make_unique<frmMain>();
    window->show();
    return window;
}

// In the table a row has either a URL or a box, never both: a number is handed on silently or
// refused with a message.
struct DialRow {
    const char *what;
    // Null stands for the shell number, which contains the home folder's path and so is known only
    // at run time.
    const char *field;
    const char *url;  // what the handler gets; none when it is not started
    std::optional<AskedBox> box;
};

TEST(DialTest, TheHandlerGetsTheNumberAsTypedOrTheUserIsTold)
{
    UseOwnDesktop();
    RegisterHandler(QStringLiteral(TEL_RECORDER), "x-scheme-handler/tel");
    // Its constructor puts the record file's path into the environment, which the handler
    // inherits. It must therefore exist before the first number is dialled.
    HandlerRecord record;
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    const QString marker = QDir::homePath() + QStringLiteral("/ran");
    // If a shell ever interpreted this text, one of the three touch commands would create the
    // marker file. arg() fills in all three places at once.
    const QString shellNumber = QStringLiteral("555-0142; touch %1 $(touch %1) `touch %1`").arg(marker);
    const QString invalid = QStringLiteral("the number you specified is invalid.");

    // Blanks inside a number become %20, while plus, dots, hyphens and parentheses stay. An
    // extension mark and the blanks around it become ";ext=", so "555-1234 ext. 12" gives
    // "tel:555-1234;ext=12". All rows use the same window, which shows that a refused number does
    // not hinder the next one.
    const DialRow rows[] = {
        {"blanks around the number go", "  555-1234 ", "tel:555-1234", {}},
        {"separators and blanks reach the handler as typed", "(555) 123-4567", "tel:(555)%20123-4567", {}},
        {"an international number keeps its plus", "+1 555.0142", "tel:+1%20555.0142", {}},
        {"an empty field asks for a number", "", nullptr, EmptyNumberBox()},
        {"a field of blanks counts as empty", "    ", nullptr, EmptyNumberBox()},
        {"words are no number", "ask at desk", nullptr, DialerErrorBox(QStringLiteral("ask at desk"), invalid)},
        {"shell characters are no number and run nothing", nullptr, nullptr, DialerErrorBox(shellNumber, invalid)},
        {"a number after a refused one still goes", "555 0100", "tel:555%200100", {}},
        {"an extension after an x goes as the URL's extension", "555-1234 x12", "tel:555-1234;ext=12", {}},
        {"ext. with its full stop", "555-1234 ext. 12", "tel:555-1234;ext=12", {}},
        {"EXT without it, in capitals", "555-1234 EXT 12", "tel:555-1234;ext=12", {}},
        {"a hash before the extension", "555-1234 #12", "tel:555-1234;ext=12", {}},
        {"an international number with its extension", "+44 20 7946 0958x305", "tel:+44%2020%207946%200958;ext=305", {}},
        {"an extension without digits is no number", "555-1234 x", nullptr,
         DialerErrorBox(QStringLiteral("555-1234 x"), invalid)},
        {"an extension alone is no number", "ext 12", nullptr, DialerErrorBox(QStringLiteral("ext 12"), invalid)},
        {"two extensions are no number", "555-1234 x12 x3", nullptr, DialerErrorBox(QStringLiteral("555-1234 x12 x3"), invalid)},
    };
    // The record file grows over all rows, so this count is never reset.
    size_t started = 0;
    for (const DialRow &row : rows) {
        SCOPED_TRACE(row.what);
        const QString field = row.field ? QString::fromUtf8(row.field) : shellNumber;
        boxes.boxes().asked.clear();
        window->SetSlipText(6, field);
        window->ToolbarButtonClick(QStringLiteral("Dial"));

        // Trimming and rewriting apply to the URL only; the field keeps what the user typed.
        EXPECT_EQ(window->SlipText(6), field);
        if (row.box)
            EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{*row.box});
        else
            EXPECT_TRUE(boxes.boxes().asked.empty());
        if (!row.url)
            continue;
        ++started;
        // The handler is a separate process and may write late. Stopping here on a timeout keeps
        // the index below within the list.
        ASSERT_TRUE(record.waitForStarts(started));
        const QStringList arguments = record.starts()[started - 1];
        EXPECT_EQ(arguments, QStringList{QString::fromUtf8(row.url)});
        // Only URLs without an extension can be turned back into the typed text. mid(4) drops
        // "tel:", and decoding "(555)%20123-4567" gives "(555) 123-4567".
        if (!arguments.value(0).contains(QLatin1String(";ext="))) {
            EXPECT_EQ(QUrl::fromPercentEncoding(arguments.value(0).mid(4).toUtf8()), field.trimmed());
        }
    }
    // The total shows whether a refused row started the handler after all, as those rows are not
    // checked for it above.
    EXPECT_EQ(record.starts().size(), started);
    EXPECT_FALSE(QFile::exists(marker));
}

// Where no dialling application can take the request.
struct NoHandlerRow {
    const char *what;
    const char *program;  // registered as the handler; none: nothing registered
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NoHandlerRow. Failures then show the description instead of raw bytes.
void PrintTo(const NoHandlerRow &row, std::ostream *os)
{
    *os << row.what;
}

class NoHandlerTest : public ::testing::TestWithParam<NoHandlerRow>
{
};

TEST_P(NoHandlerTest, GivesTheNoDialerBox)
{
    UseOwnDesktop();
    if (GetParam().program)
        RegisterHandler(QString::fromUtf8(GetParam().program), "x-scheme-handler/tel");
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    window->SetSlipText(6, QStringLiteral("555-1234"));
    window->ToolbarButtonClick(QStringLiteral("Dial"));
    // A missing registration and a registered program that does not exist must look the same to
    // the user.
    EXPECT_EQ(boxes.boxes().asked,
              std::vector<AskedBox>{DialerErrorBox(
                  QStringLiteral("555-1234"),
                  QStringLiteral("no Windows Telephony dialing application is running and none could be started."))});
}

// A third row would also be named ProgramMissing by this function, and GoogleTest does not accept
// duplicate names; extend the function along with the rows.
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
    // Notes the address and gives the fixed answer, whatever the number; an empty optional stands
    // for a system without telephony.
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
    // Answer 0 means the request was taken and shows nothing. Of the failures only -3 has a reason
    // of its own; -1 and the unknown 7 share the unspecified one. Without telephony the box does
    // not name the number at all.
    const struct {
        const char *what;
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
        // Ownership passes to the installed service on the next line, so this pointer is kept to
        // read the record. It must not be used once the previous service is back.
        AnsweringTelephony *asked = telephony.get();
        auto previous = InstallTelephonyService(std::move(telephony));
        boxes.boxes().asked.clear();
        // The leading blank must be gone by the time the telephony gets the number.
        window->SetSlipText(6, QStringLiteral(" 555-1234"));
        window->ToolbarButtonClick(QStringLiteral("Dial"));
        EXPECT_EQ(asked->asked, QStringList{QStringLiteral("555-1234")});
        if (row.box)
            EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>{*row.box});
        else
            EXPECT_TRUE(boxes.boxes().asked.empty());
        InstallTelephonyService(std::move(previous));
    }
}

} // namespace
