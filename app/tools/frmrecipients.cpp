#include "tools/frmrecipients.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/twips.h"
#include "settings/settings.h"
#include "text/modtext.h"
#include "text/onscreen.h"
#include "tools/getdir.h"
#include "tools/recipientlist.h"
#include "tools/pathlabel.h"

namespace {
// Designed client area, in twips.
constexpr int FormWidth = 5220, FormHeight = 3825;
constexpr int ButtonLeft = 3615, ButtonWidth = 1485, ButtonHeight = 375;
const QString FileName = QStringLiteral("recips.lst");
const QString Crlf2 = QStringLiteral("\r\n\r\n");
}

frmRecipients::frmRecipients(QWidget *mainWindow, AddressBookPicker PickFromAddressBook)
    : QDialog(mainWindow, FixedDialogFlags(true))
    , m_pickFromAddressBook(std::move(PickFromAddressBook))
{
    setObjectName(QStringLiteral("frmRecipients"));
    setWindowTitle(QStringLiteral("Recipient List"));
    setFont(DesignFont(8.25));
    setFixedSize(TwipsToPixelsX(FormWidth, this), TwipsToPixelsY(FormHeight, this));

    Label2 = new QLabel(QStringLiteral("Enter Names of Mail Recipients for Pick List"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SetGeometryTwips(Label2, 120, 120, 4980, 255);
    Label1[0] = new QLabel(QStringLiteral("Recipient &Name:"), this);
    Label1[0]->setObjectName(QStringLiteral("Label10"));
    SetGeometryTwips(Label1[0], 120, 480, 3375, 255);

    // Created in the order the Tab key visits them.
    txtRecipient = new QLineEdit(this);
    txtRecipient->setObjectName(QStringLiteral("txtRecipient"));
    txtRecipient->setMaxLength(MaxRecipientName);
    SetGeometryTwips(txtRecipient, 120, 720, 3375, 315);
    Label1[0]->setBuddy(txtRecipient);
    lstRecipients = new QListWidget(this);
    lstRecipients->setObjectName(QStringLiteral("lstRecipients"));
    lstRecipients->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstRecipients->setSortingEnabled(true);
    lstRecipients->setAccessibleName(QStringLiteral("Recipients"));
    SetGeometryTwips(lstRecipients, 120, 1110, 3375, 2595);

    struct ButtonRow {
        QPushButton *frmRecipients::*button;
        const char *name, *caption;
        int top;
        void (frmRecipients::*click)();
    };
    const ButtonRow rows[] = {
        {&frmRecipients::cmdAdd, "cmdAdd", "&Add", 720, &frmRecipients::cmdAddClick},
        {&frmRecipients::cmdAddressBook, "cmdAddressBook", "Address &Book", 1200, &frmRecipients::cmdAddressBookClick},
        {&frmRecipients::cmdRemove, "cmdRemove", "&Remove", 1680, &frmRecipients::cmdRemoveClick},
        {&frmRecipients::cmdDirectory, "cmdDirectory", "Data D&irectory", 2160, &frmRecipients::cmdDirectoryClick},
        {&frmRecipients::cmdDone, "cmdDone", "&Done", 3330, &QDialog::accept},
    };
    for (const ButtonRow &row : rows) {
        auto *button = new QPushButton(QLatin1String(row.caption), this);
        button->setObjectName(QLatin1String(row.name));
        SetGeometryTwips(button, ButtonLeft, row.top, ButtonWidth, ButtonHeight);
        connect(button, &QPushButton::clicked, this, row.click);
        this->*row.button = button;
    }
    // Done is the default button until a name is typed; Escape closes the dialog as Done does.
    cmdDone->setDefault(true);
    connect(txtRecipient, &QLineEdit::textChanged, this, &frmRecipients::txtRecipientChange);

    FormLoad(mainWindow);
}

void frmRecipients::FormLoad(QWidget *mainWindow)
{
    if (mainWindow)
        PlaceNearMain(this, mainWindow);
    LoadRecipientList(lstRecipients);
}

// The leading :: reaches the free function of the same name. Without it the call would find this
// method, which takes no argument.
void frmRecipients::SaveRecipientList()
{
    ::SaveRecipientList(lstRecipients);
}

// Moves the Enter key between two meanings: with text in the field it adds the name, with an empty
// field it closes the dialog. Runs on every change of the text, including the clear() in
// cmdAddClick.
void frmRecipients::txtRecipientChange()
{
    const bool typed = !txtRecipient->text().isEmpty();
    cmdAdd->setDefault(typed);
    cmdDone->setDefault(!typed);
}

void frmRecipients::cmdAddClick()
{
    if (txtRecipient->text().isEmpty()) {
        txtRecipient->setFocus();
        return;
    }
    AddRecipient(lstRecipients, RecipientName(txtRecipient->text()));
    // Clearing fires textChanged, which makes Done the default again. The name has to be read
    // before this.
    txtRecipient->clear();
    txtRecipient->setFocus();
    SaveRecipientList();
}

void frmRecipients::cmdAddressBookClick()
{
    QStringList names;
    // An empty std::function throws when called, so its presence is tested first. A picker that
    // returns false adds nothing, whatever it left in names.
    if (m_pickFromAddressBook && m_pickFromAddressBook(names)) {
        for (const QString &name : names)
            AddRecipient(lstRecipients, RecipientName(name));
    }
    SaveRecipientList();
}

void frmRecipients::cmdRemoveClick()
{
    // Runs from the last row up, because taking a row moves those after it down by one. With rows
    // 1 and 2 selected, taking 2 first leaves 1 where it was; going upwards, the old row 2 would
    // become row 1 and be skipped. takeItem hands over ownership, hence the delete.
    for (int i = lstRecipients->count() - 1; i >= 0; --i) {
        if (lstRecipients->item(i)->isSelected())
            delete lstRecipients->takeItem(i);
    }
    txtRecipient->setFocus();
    SaveRecipientList();
}

void frmRecipients::cmdDirectoryClick()
{
    QString progress = QStringLiteral("Get Old Dir");
    try {
        Settings &settings = Settings::shared();
        const QString oldPath = settings.RecipsFile();
        progress = QStringLiteral("Old Dir = ") + oldPath + QStringLiteral("; x = ") + QString::number(oldPath.size());
        // The directory of the file, whatever the file is called; the data folder, where the
        // list lives at first, when that directory is not there.
        QString oldDirectory = QFileInfo(oldPath).path();
        if (!QFileInfo(oldDirectory).isDir()) {
            oldDirectory = QDir::cleanPath(settings.ExePath());
            EnsureDirectory(oldDirectory);
        }
        const QString prompt = QStringLiteral("Select the directory for the recipient pick list data file (RECIPS.LST).");
        progress = QStringLiteral("Err in GetDirectory; Msg = ") + prompt + QStringLiteral("; OldDir = ") + oldDirectory;
        QString chosen = ChooseDirectory(QStringLiteral("Choose Directory"), prompt, oldDirectory, this);
        progress = QStringLiteral("Err after GetDirectory; NewDir = ") + chosen;
        if (!chosen.isEmpty()) {
            if (!chosen.endsWith(QLatin1Char('/')))
                chosen += QLatin1Char('/');
            // The old file stays where it is: the list now shows the file of the new directory.
            settings.SetRecipsFile(chosen + FileName);
            LoadRecipientList(lstRecipients);
        }
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error selecting new directory") + Crlf2 + error.description() + Crlf2 + progress,
               MsgBoxStyle::Exclamation, QStringLiteral("Ringwell"));
    }
    txtRecipient->setFocus();
}
