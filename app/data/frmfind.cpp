/*
 * Builds the search dialog in code and turns its boxes into a LogSearch. Pressing Find collects
 * the texts, reads both dates and has the whole search checked; a failure at any step tells the
 * user and leaves the dialog open. The search is stored and the dialog accepted only when every
 * step has passed.
 */
#include "data/frmfind.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/datevalue.h"
#include "platform/messagebox.h"
#include "platform/systemformats.h"

namespace {

const QString FindTitle = QStringLiteral("Find");

} // namespace

frmFind::frmFind(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find in the Message Log"));
    auto *form = new QFormLayout;
    // Each box is named as its label reads, without the mnemonic, for a screen reader.
    auto box = [this, form](const char *name, const char *caption, int length) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(length);
        // Room for a name and its company as they are typed.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 32);
        auto *label = new QLabel(QLatin1String(caption), this);
        label->setBuddy(edit);
        // The accessible name is cut from the caption: "C&ompany:" becomes "Company".
        edit->setAccessibleName(label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        form->addRow(label, edit);
        return edit;
    };
    txtCaller = box("txtCaller", "&Caller:", 55);
    txtCompany = box("txtCompany", "C&ompany:", 55);
    txtPhone = box("txtPhone", "&Phone:", 35);
    txtNote = box("txtNote", "&Note:", 255);
    txtFrom = box("txtFrom", "Fro&m date:", 30);
    txtTo = box("txtTo", "&To date:", 30);
    // Today's date shows the short date order to type in. As a placeholder it is not part of the
    // box's text, so an untouched box still counts as empty.
    const QString example = ShortDateText(QDate::currentDate());
    txtFrom->setPlaceholderText(example);
    txtTo->setPlaceholderText(example);
    txtFrom->setToolTip(QStringLiteral("The first day to search; empty for the first message"));
    txtTo->setToolTip(QStringLiteral("The last day to search; empty for the last message"));

    auto *buttons = new QDialogButtonBox(this);
    cmdFind = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdFind, &QPushButton::clicked, this, &frmFind::FindClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    txtCaller->setFocus();
}

// The date is cleared first, so a null date with a true result means an empty box, and a false
// result never leaves an old date behind.
bool frmFind::ReadDate(QLineEdit *box, QDate &date)
{
    date = QDate();
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return true;
    const std::optional<QDateTime> value = DateValue(text);
    if (!value) {
        MsgBox(QStringLiteral("%1 is not a date.").arg(text), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, FindTitle);
        box->setFocus();
        box->selectAll();
        return false;
    }
    // Only the day is kept: "5/14/96 2:35 PM" searches from 14 May 1996, whatever the hour.
    date = value->date();
    return true;
}

void frmFind::FindClick()
{
    LogSearch search;
    search.caller = txtCaller->text();
    search.company = txtCompany->text();
    search.phone = txtPhone->text();
    search.note = txtNote->text();
    // The second box is not read when the first one fails, so the user gets one message at a time
    // and the focus stays on the box it speaks of.
    if (!ReadDate(txtFrom, search.from) || !ReadDate(txtTo, search.to))
        return;
    const QString problem = SearchProblem(search);
    if (!problem.isEmpty()) {
        MsgBox(problem, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, FindTitle);
        return;
    }
    // Stored last, so a refused search never replaces the one held.
    m_search = search;
    accept();
}
