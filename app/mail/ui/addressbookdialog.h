#pragma once

#include <QDialog>

#include "mail/mapi/mailbackend.h"

class QListWidget;

// The mail system's address book: every user, several of whom can be chosen as recipients.
class AddressBookDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddressBookDialog(QWidget *parent = nullptr);

    // Lists the book in order of display name; names already chosen start selected.
    void setAddressBook(const QList<AddressEntry> &book, const QStringList &chosen);
    // The entries selected, in list order.
    QList<AddressEntry> chosenEntries() const;

    QListWidget *list() const { return m_list; }

private:
    QListWidget *m_list;
    QList<AddressEntry> m_book;  // in list order
};
