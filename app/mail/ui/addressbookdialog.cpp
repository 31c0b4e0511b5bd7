/*
 * Shows an address book as a list where several rows can be selected, and returns the entries
 * behind them. setAddressBook sorts a copy of the book and adds one row per entry in that order,
 * so row n of the list stands for m_book[n]. chosenEntries relies on that match to turn rows back
 * into entries, so sorting or editing the list widget alone would return the wrong people.
 */
#include "mail/ui/addressbookdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/designedform.h"

#include <algorithm>

AddressBookDialog::AddressBookDialog(QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle(tr("Address Book"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *label = new QLabel(tr("&Choose the recipients:"), this);
    label->setBuddy(m_list);
    // A list takes no name from its buddy: a screen reader says this one.
    m_list->setAccessibleName(tr("Recipients"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    KeepTitleWhole(layout);
}

void AddressBookDialog::setAddressBook(const QList<AddressEntry> &book, const QStringList &chosen)
{
    m_book = book;
    // Names that differ only in case, such as "Ann" and "ann", compare equal and keep the order
    // the book gave them.
    std::stable_sort(m_book.begin(), m_book.end(), [](const AddressEntry &a, const AddressEntry &b) {
        return a.displayName.compare(b.displayName, Qt::CaseInsensitive) < 0;
    });
    m_list->clear();
    for (const AddressEntry &entry : std::as_const(m_book)) {
        auto *item = new QListWidgetItem(entry.displayName, m_list);
        item->setToolTip(entry.address);
        // The match is on display name alone, so entries that share a chosen name all start
        // selected.
        item->setSelected(chosen.contains(entry.displayName, Qt::CaseInsensitive));
    }
    // NoUpdate gives the keyboard a starting row without disturbing the selection just made from
    // chosen.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

QList<AddressEntry> AddressBookDialog::chosenEntries() const
{
    QList<AddressEntry> entries;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected())
            entries.append(m_book[row]);
    }
    return entries;
}
