#include "platform/messagebox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<MessageBoxService> &installedService()
{
    static std::unique_ptr<MessageBoxService> service = std::make_unique<QtMessageBoxService>();
    return service;
}

struct ButtonRow {
    QMessageBox::StandardButton button;
    int answer;
    const char *caption = nullptr;  // in place of the standard button's own
};

QList<ButtonRow> buttonsOf(int style)
{
    using B = QMessageBox;
    switch (style & MsgBoxStyle::ButtonsMask) {
    case MsgBoxStyle::OkCancel:
        return {{B::Ok, MsgBoxAnswer::Ok}, {B::Cancel, MsgBoxAnswer::Cancel}};
    case MsgBoxStyle::AbortRetryIgnore:
        return {{B::Abort, MsgBoxAnswer::Abort}, {B::Retry, MsgBoxAnswer::Retry}, {B::Ignore, MsgBoxAnswer::Ignore}};
    case MsgBoxStyle::YesNoCancel:
        return {{B::Yes, MsgBoxAnswer::Yes}, {B::No, MsgBoxAnswer::No}, {B::Cancel, MsgBoxAnswer::Cancel}};
    case MsgBoxStyle::YesNo:
        return {{B::Yes, MsgBoxAnswer::Yes}, {B::No, MsgBoxAnswer::No}};
    case MsgBoxStyle::RetryCancel:
        return {{B::Retry, MsgBoxAnswer::Retry}, {B::Cancel, MsgBoxAnswer::Cancel}};
    case MsgBoxStyle::SendDiscardCancel:
        return {{B::Save, MsgBoxAnswer::Send, "&Send"}, {B::Discard, MsgBoxAnswer::Discard, "&Discard"},
                {B::Cancel, MsgBoxAnswer::Cancel}};
    default:
        return {{B::Ok, MsgBoxAnswer::Ok}};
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

QString AppTitle()
{
    return QStringLiteral("MAPI Ringwell");
}

int QtMessageBoxService::msgBox(const QString &text, int style, const QString &title)
{
    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    const QList<ButtonRow> rows = buttonsOf(style);
    for (const ButtonRow &row : rows) {
        QPushButton *button = box.addButton(row.button);
        if (row.caption)
            button->setText(QString::fromUtf8(row.caption));
    }
    const int defaultIndex = (style & MsgBoxStyle::DefaultMask) >> 8;
    if (defaultIndex < rows.size())
        box.setDefaultButton(rows[defaultIndex].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonRow &row : rows) {
        if (row.button == clicked)
            return row.answer;
    }
    // Closed with Escape or the title bar: the box's cancel answer, else its only button.
    for (const ButtonRow &row : rows) {
        if (row.answer == MsgBoxAnswer::Cancel)
            return row.answer;
    }
    return rows.size() == 1 ? rows.first().answer : MsgBoxAnswer::Cancel;
}

std::optional<QString> QtMessageBoxService::inputBox(const QString &prompt, const QString &title,
                                                     const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::unique_ptr<MessageBoxService> InstallMessageBoxService(std::unique_ptr<MessageBoxService> service)
{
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
