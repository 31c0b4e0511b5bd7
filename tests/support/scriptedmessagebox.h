#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/messagebox.h"
#include "qtprint.h"

// A message box as the program asked for it.
struct AskedBox {
    QString text;
    int style = 0;
    QString title;
    bool operator==(const AskedBox &) const = default;
};

// Answers every box from a script and records what was asked. With the script used up, a
// message box gets its default button and an input box is cancelled.
class ScriptedMessageBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;

    std::vector<AskedBox> asked;
    std::deque<int> answers;
    std::deque<std::optional<QString>> inputs;
    // Runs while the next box, message or input, is up, before it is answered (another copy
    // handing over a command, say).
    std::function<void()> whileShown;
};

// Installs a scripted responder for the life of a test and puts the previous service back.
class ScriptedBoxesScope
{
public:
    ScriptedBoxesScope();
    ~ScriptedBoxesScope();
    ScriptedMessageBoxes &boxes() { return *m_boxes; }

private:
    ScriptedMessageBoxes *m_boxes;
    std::unique_ptr<MessageBoxService> m_previous;
};

// Google Test prints boxes readably.
void PrintTo(const AskedBox &box, std::ostream *os);
