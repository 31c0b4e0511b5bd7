/*
 * Shows message and input boxes with Qt and turns the user's choice back into the program's own
 * answer codes. The style number decides the icon, the row of buttons and the default one.
 * buttonOf turns each answer into a Qt button, and the same mapping, searched once the box has
 * closed, finds the answer for the button clicked.
 */
#include "platform/qtmessagebox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct ButtonRow {
    QMessageBox::StandardButton button;
    const char *caption = nullptr;  // in place of the standard button's own
};

// Each answer needs a button of its own, since msgBox also searches this mapping backwards; Send
// therefore borrows Save under another caption. An answer not listed becomes Ok.
ButtonRow buttonOf(int answer)
{
    using B = QMessageBox;
    switch (answer) {
    case MsgBoxAnswer::Cancel:
        return {B::Cancel};
    case MsgBoxAnswer::Abort:
        return {B::Abort};
    case MsgBoxAnswer::Retry:
        return {B::Retry};
    case MsgBoxAnswer::Ignore:
        return {B::Ignore};
    case MsgBoxAnswer::Yes:
        return {B::Yes};
    case MsgBoxAnswer::No:
        return {B::No};
    case MsgBoxAnswer::Send:
        return {B::Save, "&Send"};
    case MsgBoxAnswer::Discard:
        return {B::Discard, "&Discard"};
    default:
        return {B::Ok};
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & MsgBoxStyle::IconMask) {
    case MsgBoxStyle::Critical:
        return QMessageBox::Critical;
    case MsgBoxStyle::Question:
        return QMessageBox::Question;
    case MsgBoxStyle::Exclamation:
        return QMessageBox::Warning;
    case MsgBoxStyle::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int QtMessageBoxService::msgBox(const QString &text, int style, const QString &title)
{
    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    const QList<int> answers = MsgBoxAnswers(style);
    for (int answer : answers) {
        const ButtonRow row = buttonOf(answer);
        QPushButton *button = box.addButton(row.button);
        if (row.caption)
            button->setText(QString::fromUtf8(row.caption));
    }
    // The masked bits hold the default button's index, counted from 0 and shifted up by 8: 0x100
    // gives 1, the second button. With an index past the row, no default is set here.
    const int defaultIndex = (style & MsgBoxStyle::DefaultMask) >> 8;
    if (defaultIndex < answers.size())
        box.setDefaultButton(buttonOf(answers[defaultIndex]).button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (int answer : answers) {
        if (buttonOf(answer).button == clicked)
            return answer;
    }
    // When the clicked button matches no answer in the row, the style alone decides the result.
    return ClosedBoxAnswer(style);
}

std::optional<QString> QtMessageBoxService::inputBox(const QString &prompt, const QString &title,
                                                     const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    // A cancelled box gives nothing, which differs from an empty text the user accepted.
    if (!ok)
        return std::nullopt;
    return text;
}
