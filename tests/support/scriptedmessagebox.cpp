/*
 * Answers the program's message and input boxes from queues that a test fills, without showing
 * anything. A request is recorded first, then the one-shot hook runs, and only then is the answer
 * taken, so the hook can still queue the answer to its own box. With an empty queue a message box
 * falls back on the default button coded in its style. The scope object swaps the responder in and
 * holds the previous service until it ends.
 */
#include "scriptedmessagebox.h"

#include <ostream>
#include <utility>

namespace {

int defaultAnswer(int style)
{
    // Indexed by the button bits of the style, then by the default button; 0 marks a button the
    // box lacks. Row 4 with index 1 gives No; with index 2 the cell is 0, so Yes, the first
    // button, stands in.
    static const int buttons[][3] = {
        {MsgBoxAnswer::Ok, 0, 0},
        {MsgBoxAnswer::Ok, MsgBoxAnswer::Cancel, 0},
        {MsgBoxAnswer::Abort, MsgBoxAnswer::Retry, MsgBoxAnswer::Ignore},
        {MsgBoxAnswer::Yes, MsgBoxAnswer::No, MsgBoxAnswer::Cancel},
        {MsgBoxAnswer::Yes, MsgBoxAnswer::No, 0},
        {MsgBoxAnswer::Retry, MsgBoxAnswer::Cancel, 0},
    };
    const int kind = style & MsgBoxStyle::ButtonsMask;
    if (kind == MsgBoxStyle::SendDiscardCancel) {
        static const int own[] = {MsgBoxAnswer::Send, MsgBoxAnswer::Discard, MsgBoxAnswer::Cancel};
        const int index = (style & MsgBoxStyle::DefaultMask) >> 8;
        return own[index < 3 ? index : 0];
    }
    if (kind > 5)
        return MsgBoxAnswer::Ok;
    const int index = (style & MsgBoxStyle::DefaultMask) >> 8;
    const int answer = index < 3 ? buttons[kind][index] : 0;
    return answer ? answer : buttons[kind][0];
}

} // namespace

int ScriptedMessageBoxes::msgBox(const QString &text, int style, const QString &title)
{
    asked.push_back({text, style, title});
    // What the person does while the box is up, once.
    if (const std::function<void()> now = std::exchange(whileShown, nullptr))
        now();
    if (answers.empty())
        return defaultAnswer(style);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedMessageBoxes::inputBox(const QString &prompt, const QString &title,
                                                      const QString &)
{
    // The style -1 marks an input box in the record.
    asked.push_back({prompt, -1, title});
    if (const std::function<void()> now = std::exchange(whileShown, nullptr))
        now();
    if (inputs.empty())
        return std::nullopt;
    // An entry without a value cancels; an empty string is an answer.
    const bool cancelled = !inputs.front().has_value();
    const QString text = inputs.front().value_or(QString());
    inputs.pop_front();
    if (cancelled)
        return std::nullopt;
    return text;
}

ScriptedBoxesScope::ScriptedBoxesScope()
{
    auto boxes = std::make_unique<ScriptedMessageBoxes>();
    // Ownership moves to the installed service on the next line, so only this plain pointer
    // remains for boxes().
    m_boxes = boxes.get();
    m_previous = InstallMessageBoxService(std::move(boxes));
}

ScriptedBoxesScope::~ScriptedBoxesScope()
{
    InstallMessageBoxService(std::move(m_previous));
}

void PrintTo(const AskedBox &box, std::ostream *os)
{
    *os << "{text \"" << box.text.toStdString() << "\", style " << box.style << ", title \""
        << box.title.toStdString() << "\"}";
}
