// The inbox fetch through the main window (FetchPhoneMessages and ShowPendingList) over a big
// mailbox, first and repeated, each beside the mail layer's own fetch of the same mailbox.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "benchmailbox.h"
#include "mail/mailsession.h"
#include "mail/mapi/profiles.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "phonemsg/notetext.h"
#include "privatehome.h"

namespace {

using BenchMailbox::PhoneCount;

frmMain *Window = nullptr;

// A session of the layer's own, on the same profile as the program's.
struct LayerSet {
    MapiSession session;
    MapiMessages messages;
    LayerSet()
    {
        session.SetLogonUI(false);
        session.SignOn();
        messages.SetSessionID(session.SessionID());
        messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
    }
};

void CheckFetched(benchmark::State &state)
{
    if (Messages::shared().Count() != PhoneCount || Window->lvMsgs->topLevelItemCount() != PhoneCount)
        state.SkipWithError("wrong count");
}

// Start-up's fetch: a new session remembers nothing of the mailbox, the list is empty and not
// sorted yet.
void BM_WindowFetchFirst(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        SignOffMail();
        if (!LogonMail())
            state.SkipWithError("no logon");
        Messages::shared().Clear();
        Window->lvMsgs->clear();
        Window->lvMsgs->SetSorted(false);
        state.ResumeTiming();
        Window->FetchPhoneMessages(true, true);
        state.PauseTiming();
        CheckFetched(state);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowFetchFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerFetchFirst(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = std::make_unique<LayerSet>();
        state.ResumeTiming();
        layer->messages.Fetch();
        state.PauseTiming();
        if (layer->messages.MsgCount() != PhoneCount)
            state.SkipWithError("wrong count");
        layer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerFetchFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

// The polling timer's fetch of an unchanged inbox: the list is left as it is.
void BM_WindowFetchRepeated(benchmark::State &state)
{
    Window->FetchPhoneMessages(true, true);
    QTreeWidgetItem *first = Window->lvMsgs->topLevelItem(0);
    for (auto _ : state)
        Window->FetchPhoneMessages(false, std::nullopt);
    CheckFetched(state);
    if (Window->lvMsgs->topLevelItem(0) != first)
        state.SkipWithError("the list was redrawn");
}
BENCHMARK(BM_WindowFetchRepeated)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerFetchRepeated(benchmark::State &state)
{
    LayerSet layer;
    layer.messages.Fetch();
    for (auto _ : state)
        layer.messages.Fetch();
    if (layer.messages.MsgCount() != PhoneCount)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_LayerFetchRepeated)->Unit(benchmark::kMillisecond)->UseRealTime();

// Get Messages on an unchanged inbox: the list is drawn anew.
void BM_WindowFetchForced(benchmark::State &state)
{
    for (auto _ : state)
        Window->FetchPhoneMessages(true, std::nullopt);
    CheckFetched(state);
}
BENCHMARK(BM_WindowFetchForced)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The program's settings, profiles and window registry go to a folder of this run only.
    PrivateHome home;
    if (!home.isValid())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));

    const QString postOffice = home.filePath(QStringLiteral("postoffice"));
    BenchMailbox::Make(postOffice + QStringLiteral("/bob"));
    SaveProfileValue(QStringLiteral("Office"), QStringLiteral("Kind"), QStringLiteral("postoffice"));
    SaveProfileValue(QStringLiteral("Office"), QStringLiteral("PostOffice"), postOffice);
    SaveProfileValue(QStringLiteral("Office"), QStringLiteral("Mailbox"), QStringLiteral("bob"));
    SaveProfileValue(QStringLiteral("Office"), QStringLiteral("DisplayName"), QStringLiteral("Bob Roe"));
    if (!LogonMail())
        return 2;
    frmMain window;
    window.show();
    Window = &window;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Window = nullptr;
    SignOffMail();
    return 0;
}
