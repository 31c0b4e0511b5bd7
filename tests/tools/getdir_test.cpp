// The directory chooser: what it returns, opening a highlighted directory, creating one, and
// the keyboard.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "toolstest.h"
#include "tools/directorylist.h"
#include "tools/getdir.h"
#include "tools/getdir2.h"

namespace {

// The iterator visits nested entries as well as top-level ones, so a directory deep in the tree is
// found. The match is on the full path kept as user data of column 0, not on the shown text, which
// is only the last part, such as REPORTS. No match gives nullptr, so callers assert the result
// before using it.
QTreeWidgetItem *EntryOf(DirectoryList *list, const QString &path)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    }
    return nullptr;
}

// Each test gets its own temporary tree: DATA with the subdirectory REPORTS, one plain file and
// one dot file. REPORTS stays empty unless a test fills it, which the file list checks rely on.
class Chooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can take data and
        // reports as existing directories.
        ASSERT_TRUE(m_dir.isValid());
        data = m_dir.filePath(QStringLiteral("DATA"));
        reports = data + QStringLiteral("/REPORTS");
        ASSERT_TRUE(QDir().mkpath(reports));
        WriteBytes(data + QStringLiteral("/recips.lst"), "Ann\r\n");
        // A dot file beside recips.lst shows that the chooser's file list leaves hidden files out.
        WriteBytes(data + QStringLiteral("/.hidden"), "x");
    }

    // ChooseDirectory with act answering the chooser.
    QString choose(const QString &start, std::function<void(GetDir *)> act, const QString &title = {},
                   const QString &prompt = {})
    {
        // The act has to be registered before the chooser opens: ChooseDirectory hands back its
        // result only once the chooser has been answered, so nothing after that call could answer
        // it.
        WhenShown<GetDir>(std::move(act));
        return ChooseDirectory(title, prompt, start);
    }

    // Owns the tree on disk and removes it when the fixture goes; data and reports are only paths
    // into it.
    QTemporaryDir m_dir;
    QString data;
    QString reports;
    ScriptedBoxesScope boxes;
};

TEST_F(Chooser, ReturnsTheDirectoryAcceptedOrNothing)
{
    // One run of the chooser: where it starts, what the user does, and the path it must return. An
    // empty result stands for a cancelled choice.
    struct Row {
        const char *what;
        QString start;
        std::function<void(GetDir *)> act;
        QString result;
    };
    const auto ok = [](GetDir *form) { QTest::mouseClick(form->cbOK[0], Qt::LeftButton); };
    // A failed ASSERT inside a lambda leaves only the lambda. The calling act would carry on with
    // its clicks, and the failure is still recorded.
    const auto highlightReports = [this](GetDir *form) { ASSERT_TRUE(form->Dir1->highlight(reports)); };
    const Row rows[] = {
        {"OK at once", data, ok, data},
        {"a highlighted subdirectory: the first OK opens it, the second takes it", data,
         [&](GetDir *form) {
             // With REPORTS highlighted and DATA open, the first OK only moves the chooser into
             // REPORTS. The form must still be visible then, or the second OK would have nothing
             // to take.
             highlightReports(form);
             ok(form);
             EXPECT_TRUE(form->isVisible());
             EXPECT_EQ(form->Dir1->path(), reports);
             ok(form);
         },
         reports},
        {"a highlighted directory above", reports,
         [&](GetDir *form) {
             // The tree also holds the directories above the open one, so DATA can be highlighted
             // while REPORTS is open. As with a subdirectory, it takes two OKs: one to open it,
             // one to return it.
             ASSERT_TRUE(form->Dir1->highlight(data));
             ok(form);
             ok(form);
         },
         data},
        {"a double click opens", data,
         [&](GetDir *form) {
             QTreeWidgetItem *entry = EntryOf(form->Dir1, reports);
             ASSERT_NE(entry, nullptr);
             // The clicks go to the viewport, because visualItemRect gives its rectangle in
             // viewport coordinates.
             const QPoint place = form->Dir1->visualItemRect(entry).center();
             // A double click comes as a click, then the double click in place of a second press.
             QTest::mouseClick(form->Dir1->viewport(), Qt::LeftButton, {}, place);
             QTest::mouseDClick(form->Dir1->viewport(), Qt::LeftButton, {}, place);
             EXPECT_EQ(form->Dir1->path(), reports);
             ok(form);
         },
         reports},
        {"Cancel, whatever is highlighted", data,
         [&](GetDir *form) {
             // The highlight must not leak into the result: Cancel gives an empty string although
             // REPORTS is marked.
             highlightReports(form);
             QTest::mouseClick(form->cbOK[1], Qt::LeftButton);
         },
         {}},
        {"Escape cancels", data, [](GetDir *form) { QTest::keyClick(form, Qt::Key_Escape); }, {}},
        {"the root keeps its slash", QStringLiteral("/"), ok, QStringLiteral("/")},
        {"a trailing slash goes", data + QStringLiteral("/"), ok, data},
        {"a start that does not exist leaves the current directory", data + QStringLiteral("/none"), ok,
         QDir::currentPath()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // QString compares a null and an empty string as equal, so the cancel rows accept either.
        EXPECT_EQ(choose(row.start, row.act), row.result);
    }
    // Checked once after the loop, so it covers the rows together: not even the start directory
    // that does not exist may raise a message box.
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(Chooser, TitleAndPromptReplaceTheirDefaultsWhenGiven)
{
    struct Row {
        QString title, prompt, caption, heading;
    };
    // The first row passes an empty title and prompt and expects the built-in texts; the second
    // passes both and expects them unchanged.
    const Row rows[] = {
        {{}, {}, QStringLiteral("Select Directory"), QStringLiteral("Select a Directory")},
        {QStringLiteral("Choose Directory"), QStringLiteral("Where shall it go?"), QStringLiteral("Choose Directory"),
         QStringLiteral("Where shall it go?")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption.toStdString());
        choose(data, [&](GetDir *form) {
            EXPECT_EQ(form->windowTitle(), row.caption);
            EXPECT_EQ(form->Label1->text(), row.heading);
            // The act must close the chooser itself, otherwise choose would not return.
            form->reject();
        }, row.title, row.prompt);
    }
}

TEST_F(Chooser, ShowsTheOpenDirectoryWithItsFilesAndTheTreeAroundIt)
{
    GetDir form;
    // REPORTS is opened first because it holds no files. Going on to DATA then shows that the
    // label and the file list follow a change of directory.
    ASSERT_TRUE(form.Dir1->setPath(reports));
    EXPECT_EQ(form.Label2->toolTip(), reports);
    EXPECT_EQ(Entries(form.flFiles), QStringList());
    ASSERT_TRUE(form.Dir1->setPath(data));
    EXPECT_EQ(form.Label2->toolTip(), data);
    EXPECT_EQ(Entries(form.flFiles), QStringList{QStringLiteral("recips.lst")});
    // The open directory under every directory above it, its subdirectories under it.
    QTreeWidgetItem *open = EntryOf(form.Dir1, data);
    ASSERT_NE(open, nullptr);
    // REPORTS is the only child: recips.lst belongs to the file list, not to the tree.
    EXPECT_EQ(open->childCount(), 1);
    EXPECT_EQ(open->child(0)->text(0), QStringLiteral("REPORTS"));
    int depth = 0;
    for (QTreeWidgetItem *above = open->parent(); above; above = above->parent())
        ++depth;
    // Each slash in an absolute path stands for one directory above it. For /tmp/x/DATA there are
    // three slashes and three ancestors: /, /tmp and /tmp/x.
    EXPECT_EQ(depth, data.count(QLatin1Char('/')));
    EXPECT_EQ(form.Dir1->topLevelItem(0)->text(0), QStringLiteral("/"));
}

TEST_F(Chooser, ADirectoryThatCannotBeReadIsNotOpened)
{
    const QString locked = data + QStringLiteral("/LOCKED");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    GetDir form;
    ASSERT_TRUE(form.Dir1->setPath(data));
    {
        PermissionsHold hold;
        // Mode 0 does not hold back a process with root rights, so the refusal can be expected
        // only while the hold reports itself active.
        ASSERT_TRUE(hold.active());
        ASSERT_TRUE(form.Dir1->highlight(locked));
        QTest::mouseClick(form.cbOK[0], Qt::LeftButton);
    }
    // The mode is put back ahead of the checks, since the ASSERT below can leave the test early.
    chmod(QFile::encodeName(locked).constData(), 0755);
    // A refused directory leaves the chooser where it was, with DATA still open.
    EXPECT_EQ(form.Dir1->path(), data);
    ASSERT_EQ(boxes.boxes().asked.size(), 1u);
    EXPECT_EQ(boxes.boxes().asked[0], (AskedBox{QStringLiteral("Unable to Open Directory\r\n\r\n") + locked,
                                                MsgBoxStyle::Exclamation, QStringLiteral("Select Directory")}));
}

TEST_F(Chooser, CreatingADirectory)
{
    const AskedBox spaces{QStringLiteral("Directory Cannot Contain Embedded Spaces"), MsgBoxStyle::Question,
                          QStringLiteral("Create Directory Error")};
    const AskedBox unable{QStringLiteral("Unable to Create Directory"), MsgBoxStyle::Information,
                          QStringLiteral("Create Directory Error")};
    const QString elsewhere = m_dir.filePath(QStringLiteral("TEMP"));
    // A row either expects a box, or a created directory, or neither when it cancels. The created
    // path also tells where the chooser must stand afterwards.
    struct Row {
        const char *what;
        QString name;
        std::optional<AskedBox> box;  // none: created
        QString created;
        bool cancel = false;
    };
    // The rows share one disk, so NEW from the first row is still there for the later ones. The
    // whole path lies beside DATA, not in it, and so does not show up in the final listing. The
    // 300 letters exceed the 255 bytes that common Linux file systems allow a name.
    const Row rows[] = {
        {"a name under the open directory", QStringLiteral("NEW"), {}, data + QStringLiteral("/NEW")},
        {"a whole path, used as it is", elsewhere, {}, elsewhere},
        {"a name with a blank", QStringLiteral("MY DIR"), spaces, {}},
        {"an existing name", QStringLiteral("REPORTS"), unable, {}},
        {"a path whose parent does not exist", QStringLiteral("NOPE/NEW"), unable, {}},
        {"an empty name: the open directory itself", QString(), unable, {}},
        {"a name too long for the file system", QString(300, QLatin1Char('a')), unable, {}},
        {"the directory above", QStringLiteral(".."), unable, {}},
        {"Cancel creates nothing", QStringLiteral("LATER"), {}, {}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Emptied for each row, so the comparison below sees only the boxes of this one.
        boxes.boxes().asked.clear();
        GetDir chooser;
        ASSERT_TRUE(chooser.Dir1->setPath(data));
        // The form works on the chooser it is given: it shows that chooser's open directory and
        // moves it on success. The chooser is declared first and so outlives the form.
        GetDir2 form(&chooser);
        EXPECT_EQ(form.laDirectory->toolTip(), data);
        form.show();
        form.tbName->setText(row.name);
        QTest::mouseClick(form.Command1[row.cancel ? 1 : 0], Qt::LeftButton);

        EXPECT_EQ(boxes.boxes().asked, row.box ? std::vector<AskedBox>{*row.box} : std::vector<AskedBox>{});
        // A refused name keeps the form open for another try.
        EXPECT_EQ(form.isVisible(), row.box.has_value());
        // Success opens the new directory in the chooser, even one outside DATA. A refusal or
        // Cancel leaves the chooser on DATA.
        EXPECT_EQ(chooser.Dir1->path(), row.created.isEmpty() ? data : row.created);
        if (!row.created.isEmpty()) {
            EXPECT_TRUE(QFileInfo(row.created).isDir());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/MY DIR")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/LATER")));
    // entryList sorts by name by default, so NEW comes before REPORTS. An exact list also catches
    // a directory made by one of the refused rows.
    EXPECT_EQ(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("NEW"), QStringLiteral("REPORTS")}));
}

TEST_F(Chooser, TheKeyboardAloneReachesEveryControl)
{
    const QString made = reports + QStringLiteral("/NEW");
    const QString result = choose(data, [&](GetDir *form) {
        ASSERT_TRUE(Activate(form));
        ASSERT_EQ(QApplication::focusWidget(), form->Dir1);
        // The ring starts after Dir1, which has the focus on opening, and ends on it again, so the
        // arrow key below goes to the tree.
        const QList<QWidget *> order = {form->flFiles, form->cbOK[0], form->cbOK[1], form->cbDirectory, form->Dir1};
        EXPECT_EQ(TabThrough(order.size()), order);

        // Down highlights the subdirectory; Enter (OK) opens it.
        Press(Qt::Key_Down);
        EXPECT_EQ(form->Dir1->highlightedPath(), reports);
        Press(Qt::Key_Return);
        EXPECT_EQ(form->Dir1->path(), reports);

        // Registered before Alt+D is pressed, because that key opens the form this act answers.
        WhenShown<GetDir2>([&](GetDir2 *create) {
            ASSERT_TRUE(Activate(create));
            EXPECT_EQ(QApplication::focusWidget(), create->tbName);
            const QList<QWidget *> createOrder = {create->Command1[0], create->Command1[1], create->tbName};
            EXPECT_EQ(TabThrough(createOrder.size()), createOrder);
            // Takes the focus off the name box first; otherwise Alt+N could not be seen to bring
            // it back.
            Press(Qt::Key_Tab);
            Press(Qt::Key_N, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), create->tbName);
            QTest::keyClicks(create->tbName, QStringLiteral("NEW"));
            Press(Qt::Key_Return);
        });
        // An access key clicks its button once the button has shown itself pressed.
        Press(Qt::Key_D, Qt::AltModifier);
        // Waits for both signs that creation has finished: the chooser is the active modal window
        // again and it has moved into the new directory.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == form && form->Dir1->path() == made; }));
        ASSERT_TRUE(Activate(form));
        EXPECT_EQ(form->Dir1->path(), made);
        // After a creation the focus is on OK, so one Enter takes the new directory.
        EXPECT_EQ(QApplication::focusWidget(), form->cbOK[0]);
        Press(Qt::Key_Return);
    });
    EXPECT_EQ(result, made);
}

} // namespace
