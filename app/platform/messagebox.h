#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Buttons, icon and default button of a message box, combined by addition as the system's
// message-box function takes them.
namespace MsgBoxStyle {
enum : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    // The program's own, beyond the system's kinds: a slip not sent yet may be sent or dropped.
    SendDiscardCancel = 8,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
constexpr int ButtonsMask = 0x0f;
constexpr int IconMask = 0x70;
constexpr int DefaultMask = 0x300;
}

// The button a message box was answered with.
namespace MsgBoxAnswer {
enum : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Send = 20, Discard = 21 };
}

// The program's title, used as the caption of boxes that name no other.
QString AppTitle();

// Asks the user something: a message box or an input box. The program shows them through the
// installed service; tests install one that answers from a script.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    virtual int msgBox(const QString &text, int style, const QString &title) = 0;
    // No value when the user cancelled.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText) = 0;
};

// The answers of the style's buttons, in the order they stand.
QList<int> MsgBoxAnswers(int style);
// The answer of a box closed with Escape or the title bar: its cancel answer, else its only
// button's.
int ClosedBoxAnswer(int style);

// Replaces the service and returns the one it replaced. Until a service is installed (the
// program installs Qt's dialogs at start), a box goes to standard error and is answered as if
// closed, and an input box as cancelled: a command without a display has no one to ask.
std::unique_ptr<MessageBoxService> InstallMessageBoxService(std::unique_ptr<MessageBoxService> service);
MessageBoxService &MessageBoxes();

int MsgBox(const QString &text, int style = MsgBoxStyle::OkOnly, const QString &title = AppTitle());
// The empty text when cancelled, as the system's input box gives it.
QString InputBox(const QString &prompt, const QString &title = AppTitle(), const QString &defaultText = {});
