/*
 * Sends message and input boxes through one replaceable service and works out which answers a
 * style allows. The free functions look up the installed service at each call, so a replacement
 * takes effect from the next box on.
 */
#include "platform/messagebox.h"

#include <cstdio>

namespace {

// Where a box goes before the program installs its dialogs.
class StandardErrorBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &text, int style, const QString &title) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return ClosedBoxAnswer(style);
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

std::unique_ptr<MessageBoxService> &installedService()
{
    // A local static is built at first use, so a box shown during start-up already finds a
    // service.
    static std::unique_ptr<MessageBoxService> service = std::make_unique<StandardErrorBoxes>();
    return service;
}

} // namespace

QString AppTitle()
{
    return QStringLiteral("MAPI Ringwell");
}

QList<int> MsgBoxAnswers(int style)
{
    using namespace MsgBoxAnswer;
    // The icon and default button bits are masked off first: YesNo + Question + DefaultButton2 is
    // 292, and 292 & 0x0f leaves 4, YesNo.
    switch (style & MsgBoxStyle::ButtonsMask) {
    case MsgBoxStyle::OkCancel:
        return {Ok, Cancel};
    case MsgBoxStyle::AbortRetryIgnore:
        return {Abort, Retry, Ignore};
    case MsgBoxStyle::YesNoCancel:
        return {Yes, No, Cancel};
    case MsgBoxStyle::YesNo:
        return {Yes, No};
    case MsgBoxStyle::RetryCancel:
        return {Retry, Cancel};
    case MsgBoxStyle::SendDiscardCancel:
        return {Send, Discard, Cancel};
    default:
        return {Ok};
    }
}

int ClosedBoxAnswer(int style)
{
    const QList<int> answers = MsgBoxAnswers(style);
    if (answers.contains(MsgBoxAnswer::Cancel))
        return MsgBoxAnswer::Cancel;
    // YesNo has two answers and no Cancel, so closing it gives Cancel (2), which neither of its
    // buttons gives.
    return answers.size() == 1 ? answers.first() : MsgBoxAnswer::Cancel;
}

std::unique_ptr<MessageBoxService> InstallMessageBoxService(std::unique_ptr<MessageBoxService> service)
{
    // After the swap the parameter holds the former service, and the caller owns it. The new one
    // must not be null, since MessageBoxes() dereferences it unchecked.
    std::swap(installedService(), service);
    return service;
}

MessageBoxService &MessageBoxes()
{
    return *installedService();
}

int MsgBox(const QString &text, int style, const QString &title)
{
    return MessageBoxes().msgBox(text, style, title);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return MessageBoxes().inputBox(prompt, title, defaultText).value_or(QString());
}
