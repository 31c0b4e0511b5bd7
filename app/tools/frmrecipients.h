#pragma once

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Shows the mail system's address book: true when the user chose at least one recipient, with
// their display names.
using AddressBookPicker = std::function<bool(QStringList &names)>;

// The recipient pick list: names typed in or taken from the address book, kept sorted and
// written to the file after every change.
class frmRecipients : public QDialog
{
    Q_OBJECT
public:
    frmRecipients(QWidget *mainWindow, AddressBookPicker PickFromAddressBook);

    QLabel *Label2 = nullptr;
    std::array<QLabel *, 1> Label1{};
    QLineEdit *txtRecipient = nullptr;
    QListWidget *lstRecipients = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdAddressBook = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdDirectory = nullptr;
    QPushButton *cmdDone = nullptr;

private:
    void FormLoad(QWidget *mainWindow);
    void txtRecipientChange();
    void cmdAddClick();
    void cmdAddressBookClick();
    void cmdRemoveClick();
    void cmdDirectoryClick();
    void SaveRecipientList();

    AddressBookPicker m_pickFromAddressBook;
};
