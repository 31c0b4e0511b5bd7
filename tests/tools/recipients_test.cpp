// The recipient pick list dialog: adding, taking names from the address book, removing, the
// default button, the data directory, the keyboard, and the main window's command.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mainwin/frmmain.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/programdir.h"
#include "settings/settings.h"
#include "toolstest.h"
#include "tools/directorylist.h"
#include "tools/frmrecipients.h"
#include "tools/getdir.h"
#include "tools/recipientlist.h"

namespace {

// visualItemRect gives a place in the viewport's coordinates, so the click goes to the viewport
// and not to the list widget around it.
void ClickEntry(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QRect place = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, place.center());
}

// Sends the keys straight to the given widget, whereas Press sends them to whichever one has the
// focus.
void Type(QWidget *widget, const QString &text)
{
    QTest::keyClicks(widget, text);
}

// Gives each test a list path in a temporary directory of its own. The path is set before open()
// makes a dialog, because the dialog fills its list from the file that the settings name.
class RecipientsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        path = m_dir.filePath(QStringLiteral("recips.lst"));
        Settings::shared().SetRecipsFile(path);
    }

    // The caller owns the dialog, which has no parent. It is made the active window because Press
    // sends keys to QApplication::focusWidget(), which is null while no window of the program is
    // active. An empty picker suits tests that leave the address book button alone.
    std::unique_ptr<frmRecipients> open(AddressBookPicker picker = {})
    {
        auto form = std::make_unique<frmRecipients>(nullptr, std::move(picker));
        form->show();
        EXPECT_TRUE(Activate(form.get()));
        return form;
    }

    QString folder(const QString &name) const
    {
        const QString made = m_dir.filePath(name);
        QDir().mkpath(made);
        return made;
    }

    QTemporaryDir m_dir;
    QString path;
    ScriptedBoxesScope boxes;
};

TEST_F(RecipientsDialog, AddingATypedNameWritesTheFileAtOnce)
{
    struct Row {
        const char *what;
        // Also decides whether the file exists at all: with no bytes here the loop writes none,
        // which is not the same as writing an empty one.
        QByteArray before;  // empty: no file
        QStringList typed;
        QByteArray after;
    };
    const Row rows[] = {
        {"a first name, no file yet", {}, {"Smith, Ann"}, "Smith, Ann\r\n"},
        {"sorted without regard to case", {}, {"bob", "Anne"}, "Anne\r\nbob\r\n"},
        {"the same name twice", {}, {"Lee", "Lee"}, "Lee\r\nLee\r\n"},
        {"blanks are kept", {}, {" Ann Lee "}, " Ann Lee \r\n"},
        {"an empty line of the file stays", "Ann\r\n\r\nbob\r\n", {"Cy"}, "\r\nAnn\r\nbob\r\nCy\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row saves to the same path, so the names of the row before have to go first.
        QFile::remove(path);
        if (!row.before.isEmpty())
            WriteBytes(path, row.before);
        auto form = open();
        for (const QString &name : row.typed) {
            Type(form->txtRecipient, name);
            // Enter adds, now that the box holds a name.
            Press(Qt::Key_Return);
            // Still visible means that Enter went to Add: with the box empty it would have gone to
            // Done and closed the dialog.
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->txtRecipient->text(), QString());
            EXPECT_EQ(QApplication::focusWidget(), form->txtRecipient);
        }
        // Read while the dialog is still open, so the file must have been written by the adding
        // itself and not on closing.
        EXPECT_EQ(FileBytes(path), row.after);
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientsDialog, DoneIsTheDefaultButtonWhileTheNameBoxIsEmpty)
{
    auto form = open();
    EXPECT_TRUE(form->cmdDone->isDefault());
    // One character is enough to move the default from Done to Add, and deleting it moves the
    // default back.
    Type(form->txtRecipient, QStringLiteral("A"));
    EXPECT_TRUE(form->cmdAdd->isDefault());
    EXPECT_FALSE(form->cmdDone->isDefault());
    Press(Qt::Key_Backspace);
    EXPECT_TRUE(form->cmdDone->isDefault());
    EXPECT_FALSE(form->cmdAdd->isDefault());

    // Add with an empty box only puts the focus back; Enter then closes the dialog.
    QTest::mouseClick(form->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->txtRecipient);
    EXPECT_EQ(form->lstRecipients->count(), 0);
    Press(Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    // Neither the click on Add with an empty box nor closing the dialog may write a file.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(RecipientsDialog, NamesFromTheAddressBookAreAddedAndTheListSaved)
{
    struct Row {
        const char *what;
        // What the picker returns. When it is false, the names it filled in must be ignored.
        bool chosen;
        QStringList names;
        QByteArray after;
    };
    // Names are not checked against the list, so bob appears twice in the first row. In the
    // second, CR and LF each become a blank, which leaves two between Ann and Lee. Left in, they
    // would make two entries when the file is next read.
    const Row rows[] = {
        {"names chosen, one already there", true, {"Zed Ames", "bob"}, "Ann\r\nbob\r\nbob\r\nZed Ames\r\n"},
        {"a name with line breaks stays one entry", true, {"Ann\r\nLee"}, "Ann\r\nAnn  Lee\r\nbob\r\n"},
        {"nothing chosen: the list is saved as it stands", false, {"ignored"}, "Ann\r\nbob\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Out of order on purpose: only a save puts it in order.
        WriteBytes(path, "bob\r\nAnn\r\n");
        int calls = 0;
        // The picker refers to locals of this loop pass. The form is declared after calls and so
        // is destroyed before it.
        auto form = open([&](QStringList &names) {
            ++calls;
            names = row.names;
            return row.chosen;
        });
        QTest::mouseClick(form->cmdAddressBook, Qt::LeftButton);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(FileBytes(path), row.after);
    }
}

TEST_F(RecipientsDialog, RemoveTakesEverySelectedName)
{
    struct Row {
        const char *what;
        // The clicks are made in this order, and the first one matters to the second: Shift
        // selects from the entry clicked before, while Ctrl adds to the selection.
        std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
        QByteArray after;  // empty: no file
    };
    // Entries count from 0, so 1 and 3 are b and d. Ctrl removes just those two, while Shift takes
    // c between them as well. The row that removes every name has to stay last, because the checks
    // after the loop expect no file.
    const Row rows[] = {
        {"two names picked with Ctrl", {{1, {}}, {3, Qt::ControlModifier}}, "a\r\nc\r\ne\r\n"},
        {"a run picked with Shift", {{1, {}}, {3, Qt::ShiftModifier}}, "a\r\ne\r\n"},
        {"nothing selected: the list stays", {}, "a\r\nb\r\nc\r\nd\r\ne\r\n"},
        {"every name: the file goes", {{0, {}}, {4, Qt::ShiftModifier}}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(path, "a\r\nb\r\nc\r\nd\r\ne\r\n");
        auto form = open();
        for (const auto &[entry, modifiers] : row.clicks)
            ClickEntry(form->lstRecipients, entry, modifiers);
        QTest::mouseClick(form->cmdRemove, Qt::LeftButton);
        EXPECT_EQ(FileBytes(path), row.after);
        // FileBytes gives no bytes both for an empty file and for a missing one, so only this
        // check shows that the file was deleted.
        EXPECT_EQ(QFileInfo::exists(path), !row.after.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), form->txtRecipient);
    }
    // After the last row the file is gone: loading gives an empty list and says nothing.
    QListWidget list;
    LoadRecipientList(&list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientsDialog, TheChooserOpensAtTheFilesDirectory)
{
    const QString data = folder(QStringLiteral("DATA"));
    struct Row {
        const char *what;
        QString stored;
    };
    const Row rows[] = {
        {"the list's own name", data + QStringLiteral("/recips.lst")},
        {"another file name", data + QStringLiteral("/names.txt")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Settings::shared().SetRecipsFile(row.stored);
        WriteBytes(row.stored, "Ann\r\n");
        auto form = open();
        // Has to be set up before the click below: the chooser is modal, so the click does not
        // return until it closes. The function runs inside the chooser's own event loop and must
        // end it.
        WhenShown<GetDir>([&](GetDir *chooser) {
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Choose Directory"));
            EXPECT_EQ(chooser->Label1->text(), QStringLiteral("Select the directory for the recipient pick list data file (RECIPS.LST)."));
            // The chooser is given the directory without the file name, so both rows open at the
            // same place.
            EXPECT_EQ(chooser->Dir1->path(), data);
            // cbOK[1] cancels the chooser, cbOK[0] accepts the directory.
            QTest::mouseClick(chooser->cbOK[1], Qt::LeftButton);
        });
        QTest::mouseClick(form->cmdDirectory, Qt::LeftButton);
        // Cancelled: nothing changes.
        EXPECT_EQ(Settings::shared().RecipsFile(), row.stored);
        EXPECT_EQ(Entries(form->lstRecipients), QStringList{QStringLiteral("Ann")});
        // Asks the form and not the application: the form remembers its focus even if it has not
        // yet become the active window again.
        EXPECT_EQ(form->focusWidget(), form->txtRecipient);
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientsDialog, WithoutTheFilesDirectoryTheChooserOpensAtTheDataFolder)
{
    // cleanPath drops the slash at the end of ProgramDir(), so that the text can equal the path
    // that the chooser reports.
    const QString dataFolder = QDir::cleanPath(ProgramDir());
    // If the two were the same, a chooser that merely fell back to the current directory would
    // pass as well.
    ASSERT_NE(dataFolder, QDir::currentPath());
    struct Row {
        const char *what;
        QString stored;   // empty: the list's default place
    };
    const Row rows[] = {
        {"the list's default place, before the data folder is made", QString()},
        {"a stored directory that has gone", m_dir.filePath(QStringLiteral("gone/recips.lst"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Removed for each row, so both find the data folder missing and neither depends on what
        // an earlier test left there.
        QDir(dataFolder).removeRecursively();
        Settings::shared().SetRecipsFile(row.stored);
        auto form = open();
        // Stays empty if the chooser never shows, so the comparison after the click fails then
        // too.
        QString opened;
        WhenShown<GetDir>([&](GetDir *chooser) {
            opened = chooser->Dir1->path();
            QTest::mouseClick(chooser->cbOK[1], Qt::LeftButton);
        });
        QTest::mouseClick(form->cmdDirectory, Qt::LeftButton);
        EXPECT_EQ(opened, dataFolder);
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientsDialog, ANewDirectoryWithoutAListShowsItEmptyAndTheNextAddWritesThere)
{
    WriteBytes(path, "Ann\r\n");
    // The directory exists but holds no list, so the dialog has to empty its own list rather than
    // go on showing Ann.
    const QString fresh = folder(QStringLiteral("fresh"));
    auto form = open();
    WhenShown<GetDir>([&](GetDir *chooser) {
        chooser->Dir1->setPath(fresh);
        QTest::mouseClick(chooser->cbOK[0], Qt::LeftButton);
    });
    QTest::mouseClick(form->cmdDirectory, Qt::LeftButton);

    // Only a directory was chosen. The file name recips.lst is added to it.
    EXPECT_EQ(Settings::shared().RecipsFile(), fresh + QStringLiteral("/recips.lst"));
    EXPECT_EQ(form->lstRecipients->count(), 0);
    // The chooser had the keyboard. The form has to be the active window again before Press can
    // reach a widget in it.
    ASSERT_TRUE(Activate(form.get()));
    Type(form->txtRecipient, QStringLiteral("Bob"));
    Press(Qt::Key_Return);
    EXPECT_EQ(FileBytes(fresh + QStringLiteral("/recips.lst")), QByteArray("Bob\r\n"));
    // The old file is neither moved nor copied.
    EXPECT_EQ(FileBytes(path), QByteArray("Ann\r\n"));
}

TEST_F(RecipientsDialog, ADirectoryTheSettingCannotHoldIsReportedAndNothingChanges)
{
    WriteBytes(path, "Ann\r\n");
    // A line break would let the name write other settings, so the store refuses it.
    const QString odd = folder(QStringLiteral("two\nlines"));
    auto form = open();
    WhenShown<GetDir>([&](GetDir *chooser) {
        chooser->Dir1->setPath(odd);
        QTest::mouseClick(chooser->cbOK[0], Qt::LeftButton);
    });
    QTest::mouseClick(form->cmdDirectory, Qt::LeftButton);

    ASSERT_EQ(boxes.boxes().asked.size(), 1u);
    // The whole box is compared, including style and title. The text ends with the refused
    // directory, line break and all.
    EXPECT_EQ(boxes.boxes().asked[0],
              (AskedBox{QStringLiteral("Error selecting new directory\r\n\r\nInvalid procedure call or argument\r\n\r\n"
                                       "Err after GetDirectory; NewDir = ") + odd,
                        MsgBoxStyle::Exclamation, QStringLiteral("Ringwell")}));
    // The refused directory must leave the old path in place, and the list on show still belongs
    // to that path.
    EXPECT_EQ(Settings::shared().RecipsFile(), path);
    EXPECT_EQ(Entries(form->lstRecipients), QStringList{QStringLiteral("Ann")});
    EXPECT_EQ(form->focusWidget(), form->txtRecipient);
}

TEST_F(RecipientsDialog, TheKeyboardAloneReachesEveryControl)
{
    // Stands in for the address book, so that its button adds one known name without opening a
    // window.
    auto form = open([](QStringList &names) {
        names = {QStringLiteral("Zed")};
        return true;
    });
    ASSERT_EQ(QApplication::focusWidget(), form->txtRecipient);
    // Starts with the control after the name box and ends at the box itself, so seven presses of
    // Tab go round the whole dialog once.
    const QList<QWidget *> order = {form->lstRecipients, form->cmdAdd, form->cmdAddressBook, form->cmdRemove,
                                    form->cmdDirectory, form->cmdDone, form->txtRecipient};
    EXPECT_EQ(TabThrough(order.size()), order);

    // A whole session without the mouse.
    Press(Qt::Key_Tab);
    Press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->txtRecipient);
    Type(form->txtRecipient, QStringLiteral("bob"));
    Press(Qt::Key_Return);
    Type(form->txtRecipient, QStringLiteral("Ann"));
    Press(Qt::Key_Return);
    // An access key clicks its button once the button has shown itself pressed.
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileBytes(path) == "Ann\r\nbob\r\nZed\r\n"; }));
    // The access key took the focus to its button.
    Press(Qt::Key_N, Qt::AltModifier);
    // Tab from the name box leads to the list, as the order above has it.
    Press(Qt::Key_Tab);
    // Space selects the entry at the cursor, the first one.
    Press(Qt::Key_Space);
    Press(Qt::Key_R, Qt::AltModifier);
    // Ann sorts first, so it is the entry that Space selected and Alt+R removed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileBytes(path) == "bob\r\nZed\r\n"; }));
    bool chooserShown = false;
    WhenShown<GetDir>([&](GetDir *chooser) {
        chooserShown = true;
        ASSERT_TRUE(Activate(chooser));
        Press(Qt::Key_Escape);
    });
    Press(Qt::Key_I, Qt::AltModifier);
    // Both halves are needed: before the chooser opens there is no modal window either, and once
    // it is shown it still has to close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooserShown && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(Activate(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->txtRecipient);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// Compares the texts exactly, with the "&" of the access key and the dots at the end. Gives null
// if the menu or the item is not found. The action still belongs to its menu.
QAction *MenuItem(QMenuBar *bar, const QString &menu, const QString &item)
{
    for (QAction *top : bar->actions()) {
        if (top->text() != menu)
            continue;
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == item)
                return action;
        }
    }
    return nullptr;
}

TEST(RecipientListCommand, ANameAddedInThePickListIsInTheMainWindowsListAfterwards)
{
    ScriptedBoxesScope boxes;
    QTemporaryDir dir;
    Settings::shared().SetRecipsFile(dir.filePath(QStringLiteral("recips.lst")));
    frmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The file does not exist yet, so the main window starts with no names, and the one found at
    // the end can only come from the dialog.
    ASSERT_EQ(main.lstRecipients->count(), 0);

    bool shown = false;
    // Set up before the command is triggered, since trigger() returns only after the modal dialog
    // has closed.
    WhenShown<frmRecipients>([&](frmRecipients *form) {
        shown = true;
        // Near the main window: 500 twips right of and 600 below its corner.
        EXPECT_EQ(form->pos(), main.pos() + QPoint(TwipsToPixelsX(500, &main), TwipsToPixelsY(600, &main)));
        Type(form->txtRecipient, QStringLiteral("Dana Ruiz"));
        // Sent to the name box directly, so this dialog need not be made the active window first.
        QTest::keyClick(form->txtRecipient, Qt::Key_Return);
        // Closing the dialog ends its event loop and lets trigger() return to the checks below.
        QTest::mouseClick(form->cmdDone, Qt::LeftButton);
    });
    QAction *command = MenuItem(main.menuBar(), QStringLiteral("&Tools"), QStringLiteral("&Recipient List..."));
    ASSERT_NE(command, nullptr);
    command->trigger();

    EXPECT_TRUE(shown);
    // The main window has a list widget of its own, so it must have taken up the saved name by the
    // time the command is over.
    EXPECT_EQ(Entries(main.lstRecipients), QStringList{QStringLiteral("Dana Ruiz")});
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
