// The data options dialog on real files: what it shows and where, the keyboard, Browse, what OK
// stores, creates and opens again, and the start-up check of the databases.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "callerfixture.h"
#include "data/frmdataoptions.h"
#include "data/jet/dbengine.h"
#include "data/modapp.h"
#include "data/moddatalog.h"
#include "layoutcheck.h"
#include "platform/twips.h"
#include "scriptedmessagebox.h"
#include "settings/programdir.h"
#include "toolstest.h"

namespace {

// Expected boxes are compared by text, style and title together, so this value and the strings
// below must match exactly, double spaces included.
constexpr int YesNoQuestion = MsgBoxStyle::YesNo | MsgBoxStyle::Question;
const QString Title = QStringLiteral("MAPI Ringwell");
const QString AccessTitle = QStringLiteral("Data Access Error");
const QString CallerNotFound = QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?");
const QString LogNotFound =
    QStringLiteral("The Message Log Database Could Not Be Found.  Should A New Database Be Created?");

QString Quoted(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

QString InvalidPath(const QString &path)
{
    return QStringLiteral("%1 isn't a valid path. Make sure that the path name is spelled correctly and that you are "
                          "connected to the server on which the file resides.")
        .arg(Quoted(path));
}

// Shows a dialog over the stored settings and checks that it is active, since the keyboard tests
// send keys to the window with the focus. The check is not a fatal one because gtest allows those
// just in functions returning void. The caller owns the dialog, which goes away with the pointer.
std::unique_ptr<frmDataOptions> Open(QWidget *mainWindow = nullptr, std::function<void()> rebind = {})
{
    auto dialog = std::make_unique<frmDataOptions>(mainWindow, std::move(rebind));
    dialog->show();
    EXPECT_TRUE(Activate(dialog.get()));
    return dialog;
}

QString FocusName()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(none)");
    if (qobject_cast<QTabBar *>(focused))
        return QStringLiteral("tabs");
    return focused->objectName();
}

// Check boxes are buttons to Qt, so they are covered by the second case. The text keeps its &
// signs, and any other control gives an empty caption.
QString CaptionOf(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    return {};
}

// Writes to the shared settings, where Stored() looks too. The object serves the whole process, so
// a test that depends on the values has to set them itself before it opens the dialog.
void SetSettings(bool callerOn, const QString &callerPath, bool logOn, const QString &logPath)
{
    Settings &settings = Settings::shared();
    settings.SetCallerEnabled(callerOn);
    settings.SetCallerMDB(callerPath);
    settings.SetMessageLogEnabled(logOn);
    settings.SetMessageLog(logPath);
}

// The four settings the dialog edits.
struct DataSettings {
    bool callerOn = false;
    QString callerPath;
    bool logOn = false;
    QString logPath;
    bool operator==(const DataSettings &) const = default;
};

// gtest finds this by the argument's type and prints it in a failure message; without it the
// struct would be shown as raw bytes.
void PrintTo(const DataSettings &s, std::ostream *os)
{
    *os << "{caller " << (s.callerOn ? "on " : "off ") << s.callerPath.toStdString() << ", log "
        << (s.logOn ? "on " : "off ") << s.logPath.toStdString() << "}";
}

DataSettings Stored()
{
    const Settings &settings = Settings::shared();
    return {settings.CallerEnabled(), settings.CallerMDB(), settings.MessageLogEnabled(), settings.MessageLog()};
}

// ---- What the dialog shows ----

struct ControlRow {
    // Also the index into picTabFrames: a control on a page is a child of that frame, and its left
    // and top count from the frame's corner.
    int page;   // -1: on the form
    const char *name;
    const char *caption;   // nullptr: a box without one
    // In twips, 1440 to the inch. At 96 DPI that is 15 to a pixel, so a box 4785 wide is 319
    // pixels and one 315 high is 21.
    int left, top, width, height;   // width 0: sized to its text
};

// Two tests walk this table: one holds each control to its place and caption, the other checks the
// controls of each page for clipping and overlap. The names are looked up with findChild, so they
// must equal the object names on the form.
const ControlRow controlRows[] = {
    {-1, "TabStrip1", nullptr, 120, 60, 5715, 3045},
    {-1, "picTabFrames0", nullptr, 330, 570, 5415, 2445},
    {-1, "picTabFrames1", nullptr, 330, 570, 5415, 2445},
    {0, "lblPrompt",
     "Caller Search uses type-ahead searching on a database of previous callers to auto-fill the name, company and "
     "phone number. ",
     210, 180, 4875, 555},
    {0, "chDataEnabled", "&Enable Caller Search", 210, 870, 2775, 270},
    {0, "lblDirectory", "Caller Search &Database:", 210, 1260, 0, 0},
    {0, "txtDirectory", nullptr, 210, 1530, 4785, 315},
    {0, "Label2", "(Include Full Path and File Name)", 210, 1950, 2805, 225},
    {0, "cmdBrowse", "&Browse...", 3930, 1920, 1065, 360},
    {1, "Label1_0",
     "Select Enable Message Logging to Save All Messages Sent or Received to a Message Log database.  Message Logging "
     "must be enabled for the Return Receipt feature to work.",
     210, 180, 4875, 705},
    {1, "chkMessageLogEnabled", "&Enable Message Logging", 210, 870, 4410, 300},
    {1, "Label3", "&Log File", 210, 1260, 885, 285},
    {1, "txtLogFile", nullptr, 210, 1530, 4785, 315},
    {1, "Label4", "(Include Full Path and File Name)", 210, 1950, 3015, 225},
    {1, "cmdBrowseLog", "&Browse...", 3930, 1920, 1065, 375},
    {-1, "cmdOK", "&OK", 3060, 3210, 1230, 355},
    {-1, "cmdCancel", "&Cancel", 4560, 3210, 1230, 355},
};

TEST(DataOptions, EveryControlIsWhereItIsDesigned)
{
    // The sizes below hold for this resolution, so the test stops at once at any other. At 15
    // twips to a pixel, the 6000 by 3675 form is 400 by 245.
    ASSERT_EQ(LogicalDpiX(), 96);
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Caller Search Options");
    EXPECT_EQ(dialog->size(), TwipsToRect(0, 0, 6000, 3675).size());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed border";
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog->font().bold());
    EXPECT_DOUBLE_EQ(dialog->font().pointSizeF(), 8.25);

    for (const ControlRow &row : controlRows) {
        SCOPED_TRACE(row.name);
        auto *control = dialog->findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr);
        // Rows with page -1 belong to the form; the others must be children of their page's frame,
        // so that they are hidden with it when the page turns.
        QWidget *container = row.page < 0 ? static_cast<QWidget *>(dialog.get()) : dialog->picTabFrames[row.page];
        EXPECT_EQ(control->parentWidget(), container);
        if (row.caption) {
            EXPECT_EQ(CaptionOf(control), row.caption);
        }
        // The size is checked in one of three ways: a wrapped label may grow in height, a row with
        // a width must match exactly, and lblDirectory, whose width is 0, takes its size from its
        // text.
        auto *label = qobject_cast<QLabel *>(control);
        if (label && label->wordWrap()) {
            // Lines of text are as high as the font at hand needs, and no less than designed.
            const QRect designed = TwipsToRect(row.left, row.top, row.width, row.height);
            EXPECT_EQ(control->pos(), designed.topLeft());
            EXPECT_EQ(control->width(), designed.width());
            EXPECT_EQ(control->height(), std::max(designed.height(), label->heightForWidth(designed.width())));
        } else if (row.width) {
            EXPECT_EQ(control->geometry(), TwipsToRect(row.left, row.top, row.width, row.height));
        } else {
            EXPECT_EQ(control->pos(), TwipsToRect(row.left, row.top, 0, 0).topLeft());
            EXPECT_EQ(control->size(), control->sizeHint());
        }
        // The form's font is bold, and a Qt child takes over its parent's font unless it has its
        // own, so each control needs the weight set back.
        EXPECT_FALSE(control->font().bold()) << "the controls are in the regular weight";
        EXPECT_DOUBLE_EQ(control->font().pointSizeF(), 8.25);
    }
    EXPECT_EQ(dialog->TabStrip1->count(), 2);
    EXPECT_EQ(dialog->TabStrip1->tabText(0), "Caller Search");
    EXPECT_EQ(dialog->TabStrip1->tabText(1), "Message Logging");
    EXPECT_EQ(dialog->TabStrip1->tabBar()->tabData(0).toString(), "CallerSearch");
    EXPECT_EQ(dialog->TabStrip1->tabBar()->tabData(1).toString(), "MessageLogging");
    EXPECT_TRUE(dialog->cmdOK->isDefault());
    EXPECT_EQ(dialog->lblDirectory->buddy(), dialog->txtDirectory);
    EXPECT_EQ(dialog->Label3->buddy(), dialog->txtLogFile);
}

TEST(DataOptions, NothingIsClippedOrOverlapsAt96Dpi)
{
    auto dialog = Open();
    for (int page = 0; page < 2; ++page) {
        dialog->TabStrip1->setCurrentIndex(page);
        QApplication::processEvents();
        std::vector<QWidget *> placed;
        for (const ControlRow &row : controlRows) {
            if (row.page != page)
                continue;
            SCOPED_TRACE(row.name);
            auto *control = dialog->findChild<QWidget *>(QLatin1String(row.name));
            ASSERT_TRUE(control->isVisible());
            placed.push_back(control);
            EXPECT_TRUE(dialog->picTabFrames[page]->rect().contains(control->geometry())) << "inside its page";
            auto *label = qobject_cast<QLabel *>(control);
            if (label && label->wordWrap()) {
                // heightForWidth gives the height the wrapped text needs at this width, so a value
                // above the label's height would mean lines cut off.
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "every line shows";
            } else if (label || qobject_cast<QCheckBox *>(control)) {
                EXPECT_LE(control->sizeHint().width(), control->width()) << "the whole caption shows";
                EXPECT_LE(control->sizeHint().height(), control->height() + 1);
            } else if (auto *button = qobject_cast<QPushButton *>(control)) {
                // A button's size hint holds the style's least width too; the caption is what must fit.
                const QString caption = button->text().remove(QLatin1Char('&'));
                // Eight pixels are kept free for the button's edges, so in a Browse button 71
                // pixels wide the caption has to be under 63.
                EXPECT_LT(button->fontMetrics().horizontalAdvance(caption), button->width() - 8) << "the whole caption shows";
            }
        }
        // The design lets a label reach one pixel into the box below it, no more.
        for (size_t i = 0; i < placed.size(); ++i) {
            // Each pair is compared once, since j starts after i. Two controls that do not meet
            // have an empty intersection, whose height is 0, and pass.
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_LE(placed[i]->geometry().intersected(placed[j]->geometry()).height(), 1)
                    << placed[i]->objectName().toStdString() << " and " << placed[j]->objectName().toStdString();
        }
        EXPECT_FALSE(dialog->picTabFrames[1 - page]->isVisible()) << "one page at a time";
        // The page lies within the strip's frame, below its tabs.
        const QRect page0 = dialog->picTabFrames[page]->geometry();
        EXPECT_TRUE(dialog->TabStrip1->geometry().contains(page0));
        // The frames lie over the strip as its siblings and not inside it, so nothing but their
        // placing keeps them off the tabs.
        EXPECT_GT(page0.top(), dialog->TabStrip1->geometry().top() + dialog->TabStrip1->tabBar()->height());
    }
}

// CTest runs this at 96 and at 144 DPI.
TEST(DataOptionsLayout, EachPageShowsEveryLineAndNoControlCoversAnother)
{
    SCOPED_TRACE(QStringLiteral("%1 dpi").arg(LogicalDpiX()).toStdString());
    auto dialog = Open();
    dialog->txtDirectory->setText(QStringLiteral("/srv/office/rgwell.mdb"));
    dialog->txtLogFile->setText(QStringLiteral("/srv/office/msglog.mdb"));
    // A label reaches a pixel into the control below it, as designed; the lines of the wrapped
    // ones must end above it.
    const struct {
        QLabel *label;
        QWidget *below;
        bool wrapped;
    } labels[2][2] = {
        {{dialog->lblPrompt, dialog->chDataEnabled, true}, {dialog->lblDirectory, dialog->txtDirectory, false}},
        {{dialog->Label1[0], dialog->chkMessageLogEnabled, true}, {dialog->Label3, dialog->txtLogFile, false}},
    };
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page == 0 ? "caller search" : "message logging");
        dialog->TabStrip1->setCurrentIndex(page);
        QApplication::processEvents();
        // The pairs that touch by design, handed to LayoutFaults together with the page. For the
        // wrapped prompts this is made up for by the two checks in the loop, which hold the text
        // itself above the next control.
        QList<WidgetPair> designed;
        for (const auto &row : labels[page]) {
            designed << WidgetPair(row.label, row.below);
            if (row.wrapped) {
                EXPECT_LE(row.label->heightForWidth(row.label->width()), row.label->height()) << "every line shows";
                EXPECT_LE(row.label->y() + row.label->heightForWidth(row.label->width()), row.below->y())
                    << row.label->objectName().toStdString() << " runs into " << row.below->objectName().toStdString();
            }
        }
        EXPECT_EQ(LayoutFaults(dialog->picTabFrames[page], designed).join(QLatin1Char('\n')), QString());
    }
    // The page frames are laid over the tab strip on the form, so these two overlaps are expected
    // as well.
    EXPECT_EQ(LayoutFaults(dialog.get(), {WidgetPair(dialog->TabStrip1, dialog->picTabFrames[0]),
                                          WidgetPair(dialog->TabStrip1, dialog->picTabFrames[1])})
                  .join(QLatin1Char('\n')),
              QString());
}

TEST(DataOptions, ShowsTheStoredSettingsNearTheMainWindow)
{
    struct Row {
        const char *shows;
        std::optional<QString> callerOn, logOn;   // as stored; none: not stored
        QString callerPath, logPath;
        bool callerChecked, logChecked;
    };
    // The switches are raw texts as they may stand in the store: True and true both read as on, as
    // does -1, while maybe is no Boolean and reads as off without a box.
    const Row rows[] = {
        {"nothing stored", std::nullopt, std::nullopt, QString(), QString(), false, false},
        {"both on", QStringLiteral("True"), QStringLiteral("true"), QStringLiteral("/srv/office/rgwell.mdb"),
         QStringLiteral("/srv/office/msglog.mdb"), true, true},
        {"a switch that is no Boolean shows off, the rest as stored", QStringLiteral("maybe"), QStringLiteral("-1"),
         QStringLiteral("/srv/rgwell.mdb"), QStringLiteral("/srv/msglog.mdb"), false, true},
    };
    QWidget main;
    main.move(200, 150);
    main.resize(400, 300);
    main.show();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        SettingsStore store;
        // Texts are written by section and key, past the setters of Settings, which take a bool
        // and could not store maybe. Where a row has no text the key is left out, which is what
        // the row with nothing stored is about.
        if (row.callerOn)
            store.write(QStringLiteral("Data"), QStringLiteral("CallerEnabled"), *row.callerOn);
        if (row.logOn)
            store.write(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), *row.logOn);
        store.write(QStringLiteral("Data"), QStringLiteral("CallerFile"), row.callerPath);
        store.write(QStringLiteral("MessageLog"), QStringLiteral("DataFile"), row.logPath);
        ScriptedBoxesScope boxes;
        auto dialog = Open(&main);
        EXPECT_EQ(dialog->chDataEnabled->isChecked(), row.callerChecked);
        EXPECT_EQ(dialog->txtDirectory->text(), row.callerPath);
        EXPECT_EQ(dialog->chkMessageLogEnabled->isChecked(), row.logChecked);
        EXPECT_EQ(dialog->txtLogFile->text(), row.logPath);
        EXPECT_TRUE(boxes.boxes().asked.empty());
        // The dialog opens at a fixed offset from the main window's corner, given in twips: 600
        // down is 40 pixels at 96 DPI.
        EXPECT_EQ(dialog->pos(), main.pos() + QPoint(TwipsToPixelsX(500), TwipsToPixelsY(600)));
        EXPECT_EQ(dialog->TabStrip1->currentIndex(), 0);
        EXPECT_TRUE(dialog->picTabFrames[0]->isVisible());
        EXPECT_FALSE(dialog->picTabFrames[1]->isVisible());
    }
}

TEST(DataOptions, TheKeyboardReachesEveryControl)
{
    auto dialog = Open();
    // The tab order of each page, starting from the tab bar. The form's buttons come after the
    // page's controls, and those of the hidden page must not turn up.
    const QStringList pages[] = {
        {"tabs", "chDataEnabled", "txtDirectory", "cmdBrowse", "cmdOK", "cmdCancel"},
        {"tabs", "chkMessageLogEnabled", "txtLogFile", "cmdBrowseLog", "cmdOK", "cmdCancel"},
    };
    dialog->chDataEnabled->setFocus();
    for (int page = 0; page < 2; ++page) {
        if (page > 0) {
            Press(Qt::Key_Tab, Qt::ControlModifier);
            QApplication::focusWidget()->clearFocus();
            dialog->TabStrip1->tabBar()->setFocus();
        }
        EXPECT_EQ(dialog->TabStrip1->currentIndex(), page);
        QStringList round;
        // Follows the focus until it is back where it began. The bound of twice the expected
        // length, 12 steps, ends the loop if the focus does not come back to the first control.
        for (int i = 0; i < 2 * pages[page].size() && (round.isEmpty() || FocusName() != round.first()); ++i) {
            round << FocusName();
            Press(Qt::Key_Tab);
        }
        // Fatal, because the rotation below could not end without the tabs in the list.
        ASSERT_TRUE(round.contains("tabs")) << round.join(", ").toStdString();
        // The round may begin anywhere, so it is turned until the tabs lead. On the first page it
        // begins at chDataEnabled with the tabs as its sixth stop, so five names move to the end.
        while (round.first() != "tabs")
            round.append(round.takeFirst());
        EXPECT_EQ(round, pages[page]) << "page " << page;
    }
    // Ctrl+Tab turns the page from any control, either way round.
    dialog->txtLogFile->setFocus();
    // From the last page the turn goes round to the first, and the step back further down goes
    // from the first to the last.
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog->TabStrip1->currentIndex(), 0);
    EXPECT_TRUE(dialog->picTabFrames[0]->isVisible());
    dialog->txtDirectory->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so that key is sent together with the modifier.
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog->TabStrip1->currentIndex(), 1);

    // Access keys reach their controls on the page that shows.
    const struct {
        int page;
        Qt::Key key;
        const char *control;
        bool ticks;
    } keys[] = {
        {0, Qt::Key_E, "chDataEnabled", true},
        {0, Qt::Key_D, "txtDirectory", false},
        {1, Qt::Key_E, "chkMessageLogEnabled", true},
        {1, Qt::Key_L, "txtLogFile", false},
    };
    for (const auto &row : keys) {
        SCOPED_TRACE(row.control);
        dialog->TabStrip1->setCurrentIndex(row.page);
        dialog->TabStrip1->tabBar()->setFocus();
        auto *box = dialog->findChild<QCheckBox *>(QLatin1String(row.control));
        const bool before = box && box->isChecked();
        Press(row.key, Qt::AltModifier);
        EXPECT_EQ(FocusName(), row.control);
        if (row.ticks) {
            // An access key presses the check box down and lets it go a moment later, so the new
            // state is waited for and not read at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }));
        }
    }
    for (int page = 0; page < 2; ++page) {
        dialog->TabStrip1->setCurrentIndex(page);
        // In the second round a chooser has just been closed, so the dialog is made the active
        // window again before the key is sent.
        ASSERT_TRUE(Activate(dialog.get()));
        bool browsed = false;
        WhenShown<QFileDialog>([&](QFileDialog *box) {
            browsed = true;
            box->reject();
        });
        Press(Qt::Key_B, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return browsed; })) << "page " << page;
    }
    // Alt+C cancels; Enter is OK.
    ScriptedBoxesScope boxes;
    ASSERT_TRUE(Activate(dialog.get()));
    Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    auto again = Open();
    again->txtDirectory->setFocus();
    Press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again->isVisible(); }));
    EXPECT_EQ(again->result(), QDialog::Accepted);
}

TEST(DataOptions, BrowsePutsTheChosenFileInThePathBox)
{
    DataFolder folder;
    const QString office = folder.file(QStringLiteral("office"));
    QDir().mkpath(office);
    // One byte is enough, as the chooser lists files by name and nothing here opens them as
    // databases.
    WriteBytes(office + QStringLiteral("/rgwell.mdb"), "x");
    WriteBytes(office + QStringLiteral("/msglog.mdb"), "x");
    auto dialog = Open();
    struct Row {
        const char *does;
        // Pointers to members, so a row can name the button and the box of either page and be
        // applied to the one dialog that all rows share.
        QPushButton *frmDataOptions::*button;
        QLineEdit *frmDataOptions::*box;
        QString title, filter;
        QString before;
        // Plays the user's part while the chooser is open, and has to leave it closed, since the
        // click that opened it returns after that.
        std::function<void(QFileDialog &)> answer;
        QString after;
        std::vector<AskedBox> boxes;
    };
    const QString typedName = office + QStringLiteral("/new");
    const Row rows[] = {
        {"picks a file that is there", &frmDataOptions::cmdBrowse, &frmDataOptions::txtDirectory,
         QStringLiteral("Select Caller Search Database (RGWELL.MDB)"), QStringLiteral("Caller Search(*.mdb)"),
         office + QStringLiteral("/rgwell.mdb"),
         [](QFileDialog &box) {
             // The name box and the list are found by the object names Qt gives them in its own
             // file dialog, so this relies on that dialog and not on a system one.
             auto *name = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             EXPECT_EQ(name->text(), "rgwell.mdb") << "starts on the file in the box";
             auto *list = box.findChild<QListView *>(QStringLiteral("listView"));
             // The chooser reads the folder in the background; the two files made above must be
             // listed before a name is typed.
             EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 2; }));
             name->setText(QStringLiteral("msglog.mdb"));
             QTest::keyClick(name, Qt::Key_Return);
         },
         office + QStringLiteral("/msglog.mdb"), {}},
        {"names a file that is not there yet, which takes the extension", &frmDataOptions::cmdBrowseLog,
         &frmDataOptions::txtLogFile, QStringLiteral("Select Message Log Database (MSGLOG.MDB)"),
         QStringLiteral("Message Log (*.mdb)"), office + QStringLiteral("/msglog.mdb"),
         [&](QFileDialog &box) {
             auto *name = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             // Typed without an extension; the default suffix mdb turns new into new.mdb. The file
             // need not exist for the chooser to accept it.
             name->setText(typedName);
             QTest::keyClick(name, Qt::Key_Return);
         },
         typedName + QStringLiteral(".mdb"), {}},
        {"cancel keeps the box as it was", &frmDataOptions::cmdBrowse, &frmDataOptions::txtDirectory,
         QStringLiteral("Select Caller Search Database (RGWELL.MDB)"), QStringLiteral("Caller Search(*.mdb)"),
         QStringLiteral("kept text"), [](QFileDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); },
         QStringLiteral("kept text"), {}},
        {"a folder that is not there is refused, and the chooser stays open", &frmDataOptions::cmdBrowseLog,
         &frmDataOptions::txtLogFile, QStringLiteral("Select Message Log Database (MSGLOG.MDB)"),
         QStringLiteral("Message Log (*.mdb)"), QString(),
         [&](QFileDialog &box) {
             auto *name = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             // The folder gone is not made, so Enter brings up the box of this row and leaves the
             // chooser open. It is then rejected here, and the path box stays empty.
             name->setText(folder.file(QStringLiteral("gone/msglog.mdb")));
             QTest::keyClick(name, Qt::Key_Return);
             EXPECT_TRUE(box.isVisible());
             box.reject();
         },
         QString(),
         {{folder.file(QStringLiteral("gone/msglog.mdb")) + QStringLiteral("\r\nPath does not exist.\r\nCheck the path and try again."),
           MsgBoxStyle::Exclamation, QStringLiteral("Select Message Log Database (MSGLOG.MDB)")}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.does);
        ScriptedBoxesScope boxes;
        QLineEdit *pathBox = (*dialog).*row.box;
        pathBox->setText(row.before);
        bool answered = false;
        WhenShown<QFileDialog>([&](QFileDialog *box) {
            // Both Browse buttons use the same chooser object, so the title and the filter have to
            // be set again for each opening.
            EXPECT_EQ(box, dialog->CommonDialog1);
            EXPECT_EQ(box->windowTitle(), row.title);
            EXPECT_EQ(box->nameFilters(), QStringList{row.filter});
            EXPECT_EQ(box->defaultSuffix(), "mdb");
            EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptOpen);
            row.answer(*box);
            answered = true;
        });
        // Turns to the page the button is on, as a user could not click a hidden button.
        dialog->TabStrip1->setCurrentIndex(row.box == &frmDataOptions::txtDirectory ? 0 : 1);
        QTest::mouseClick((*dialog).*row.button, Qt::LeftButton);
        EXPECT_TRUE(answered);
        EXPECT_EQ(pathBox->text(), row.after);
        EXPECT_EQ(boxes.boxes().asked, row.boxes);
    }
}

// ---- What OK and Cancel do ----

// Paths in a row name files in the row's folder; "" is the empty path.
struct OkRow {
    // One run of the dialog, from given settings and files to what OK must leave behind. Each
    // member has a default, so a row spells out just what differs from it; a row that names no
    // caller state expects the caller file closed.
    const char *shows = "";
    DataSettings start = {};
    std::vector<const char *> callerFiles = {};   // made before, with the office's callers
    std::vector<const char *> logFiles = {};
    bool openCallerFirst = false;
    std::function<void(frmDataOptions &, const DataFolder &)> edit = {};
    std::deque<int> answers = {};
    // A function and not a list, because the texts may hold paths in a folder that exists once the
    // row runs. Left empty, it means that no box may show.
    std::function<std::vector<AskedBox>(const DataFolder &)> boxes = {};
    DataSettings end = {};
    // Afterwards the caller file is closed, still open as it was, or opened anew.
    enum { Closed, KeptOpen, Opened } caller = Closed;
    int rebinds = 0;
    std::vector<const char *> filesAfter = {};   // that exist afterwards
};

// The empty name stays empty, since settings without a path are a case of their own and must not
// turn into a path inside the folder.
QString At(const DataFolder &folder, const QString &name)
{
    return name.isEmpty() ? QString() : folder.file(name);
}

DataSettings In(const DataFolder &folder, const DataSettings &s)
{
    return {s.callerOn, At(folder, s.callerPath), s.logOn, At(folder, s.logPath)};
}

// Sets up the files, the settings and, if asked, an open caller file, then opens the dialog, edits
// it, clicks OK and compares what is left. The order matters: the dialog shows the settings as
// they are when it opens, and opening the caller file needs both the file and its setting in
// place.
void RunOk(const OkRow &row)
{
    SCOPED_TRACE(row.shows);
    DataFolder folder;
    // This folder is there in every run while gone is not, so a file in other can be made and one
    // in gone cannot.
    QDir().mkpath(folder.file(QStringLiteral("other")));
    for (const char *name : row.callerFiles)
        ASSERT_TRUE(MakeCallerFile(folder.file(QLatin1String(name)), Office()));
    for (const char *name : row.logFiles)
        ASSERT_TRUE(CreateLogDatabase(folder.file(QLatin1String(name))));
    const DataSettings start = In(folder, row.start);
    SetSettings(start.callerOn, start.callerPath, start.logOn, start.logPath);
    // Typing joh into a slip makes a caller record current. That record is the mark by which the
    // end of the function tells the same open file from one opened anew.
    if (row.openCallerFirst) {
        OpenCallerDatabase();
        ASSERT_TRUE(CallerDbOpen());
        Slip slip;
        slip.type(QStringLiteral("joh"));
    }
    int rebinds = 0;
    auto dialog = Open(nullptr, [&] { ++rebinds; });
    if (row.edit)
        row.edit(*dialog, folder);
    // Starts after the set-up and the edit, so the list holds the boxes that OK itself brings up.
    ScriptedBoxesScope boxes;
    boxes.boxes().answers = row.answers;
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_EQ(boxes.boxes().asked, row.boxes ? row.boxes(folder) : std::vector<AskedBox>{});
    EXPECT_FALSE(dialog->isVisible()) << "OK closes the dialog";
    EXPECT_EQ(Stored(), In(folder, row.end));
    EXPECT_EQ(CallerDbOpen(), row.caller != OkRow::Closed);
    EXPECT_EQ(rebinds, row.rebinds);
    for (const char *name : row.filesAfter)
        EXPECT_TRUE(QFile::exists(folder.file(QLatin1String(name)))) << name;
    if (row.caller != OkRow::Closed) {
        // Only the file as it was opened before still has a current record.
        boxes.boxes().asked.clear();
        boxes.boxes().answers = {MsgBoxAnswer::Cancel};
        EXPECT_EQ(BeginCallerEdit(), row.caller == OkRow::KeptOpen);
    }
    // The open caller file is shared by the process, so it is closed for the next row to begin
    // without one.
    CloseCallerDatabase();
}

// The tick comes first, because ticking with an empty path box can fill in the default path, and
// the path given here has to be the one that stays.
void SetCaller(frmDataOptions &dialog, bool on, const QString &path)
{
    dialog.chDataEnabled->setChecked(on);
    dialog.txtDirectory->setText(path);
}

void SetLog(frmDataOptions &dialog, bool on, const QString &path)
{
    dialog.chkMessageLogEnabled->setChecked(on);
    dialog.txtLogFile->setText(path);
}

std::vector<AskedBox> Asked(const QString &text, int style, const QString &title)
{
    return {{text, style, title}};
}

TEST(DataOptionsOk, StoresTheLoggingPageFirstAndThenTheCallerPage)
{
    const auto callerNotFound = [](const DataFolder &) { return Asked(CallerNotFound, YesNoQuestion, AccessTitle); };
    // The names in start and end are files in the row's folder. Where end differs from the edit,
    // OK has left something out or switched it off: the first row keeps the old log path because
    // an unticked logging page stores its switch alone.
    const OkRow rows[] = {
        {.shows = "logging unchecked stores the switch and not an edited log path",
         .start = {true, "rgwell.mdb", true, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .logFiles = {"msglog.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { SetLog(d, false, f.file(QStringLiteral("other/msglog.mdb"))); },
         .end = {true, "rgwell.mdb", false, "msglog.mdb"}},
        {.shows = "the same files written another way count as unchanged: nothing stored, closed or opened",
         .start = {true, "rgwell.mdb", true, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .logFiles = {"msglog.mdb"},
         .openCallerFirst = true,
         .edit =
             [](frmDataOptions &d, const DataFolder &f) {
                 // Both spellings lead to the files already stored: other/../rgwell.mdb is
                 // rgwell.mdb and ./msglog.mdb is msglog.mdb. The settings keep their old text and
                 // the caller file its current record.
                 d.txtDirectory->setText(f.file(QStringLiteral("other/../rgwell.mdb")));
                 d.txtLogFile->setText(f.file(QStringLiteral("./msglog.mdb")));
             },
         .end = {true, "rgwell.mdb", true, "msglog.mdb"},
         .caller = OkRow::KeptOpen},
        {.shows = "a path in other capitals names another file on this file system: stored, made and opened",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .openCallerFirst = true,
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("RGWELL.MDB"))); },
         .answers = {MsgBoxAnswer::Yes},
         .boxes = callerNotFound,
         .end = {true, "RGWELL.MDB", false, ""},
         .caller = OkRow::Opened,
         .filesAfter = {"rgwell.mdb", "RGWELL.MDB"}},
        {.shows = "unchecking caller search leaves an open caller file open",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .openCallerFirst = true,
         .edit = [](frmDataOptions &d, const DataFolder &) { d.chDataEnabled->setChecked(false); },
         .end = {false, "rgwell.mdb", false, ""},
         .caller = OkRow::KeptOpen},
        {.shows = "another existing caller file is opened in place of the first",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb", "other/rgwell.mdb"},
         .openCallerFirst = true,
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("other/rgwell.mdb"))); },
         .end = {true, "other/rgwell.mdb", false, ""},
         .caller = OkRow::Opened},
        {.shows = "a missing caller file at a new path is made and opened",
         .start = {false, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { SetCaller(d, true, f.file(QStringLiteral("new.mdb"))); },
         .answers = {MsgBoxAnswer::Yes},
         .boxes = callerNotFound,
         .end = {true, "new.mdb", false, ""},
         .caller = OkRow::Opened,
         .filesAfter = {"new.mdb"}},
        {.shows = "a missing caller file at the stored path is made and left for the next slip to open",
         .start = {true, "rgwell.mdb", false, ""},
         .answers = {MsgBoxAnswer::Yes},
         .boxes = callerNotFound,
         .end = {true, "rgwell.mdb", false, ""},
         .filesAfter = {"rgwell.mdb"}},
        {.shows = "a missing caller file the user will not have made switches caller search off, keeping the new path",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("new.mdb"))); },
         .answers = {MsgBoxAnswer::No},
         .boxes = callerNotFound,
         .end = {false, "new.mdb", false, ""}},
        {.shows = "a caller file that cannot be made switches caller search off",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("gone/rgwell.mdb"))); },
         .answers = {MsgBoxAnswer::Yes},
         .boxes =
             [](const DataFolder &f) {
                 // The user says Yes first, so two boxes follow each other: the question and then
                 // the engine's reason, as the folder gone is missing. The path is stored all the
                 // same, with the switch off.
                 return std::vector<AskedBox>{{CallerNotFound, YesNoQuestion, AccessTitle},
                                              {InvalidPath(f.file(QStringLiteral("gone/rgwell.mdb"))), 0, Title}};
             },
         .end = {false, "gone/rgwell.mdb", false, ""}},
        {.shows = "a caller file that cannot be opened switches caller search off",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .logFiles = {"msglog.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("msglog.mdb"))); },
         .boxes =
             [](const DataFolder &) {
                 // The log file exists, so no question is asked and nothing is made; it fails at
                 // the opening because it holds no Caller table. The new path stays in the
                 // settings with the switch off.
                 return Asked(QStringLiteral("Err Opening Caller Database.\r\nThe database engine cannot find the input "
                                             "table or query 'Caller'. Make sure it exists and that its name is spelled "
                                             "correctly."),
                              0, Title);
             },
         .end = {false, "msglog.mdb", false, ""}},
        {.shows = "a path the settings cannot hold is told, and caller search is switched off",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtDirectory->setText(f.file(QStringLiteral("a\nb.mdb"))); },
         .boxes =
             [](const DataFolder &) {
                 // The line break makes the storing itself fail, so here the old path stays in the
                 // settings, unlike in the rows where the file fails.
                 return Asked(QStringLiteral("Invalid procedure call or argument"), MsgBoxStyle::Exclamation, Title);
             },
         .end = {false, "rgwell.mdb", false, ""}},
    };
    for (const OkRow &row : rows)
        RunOk(row);
}

TEST(DataOptionsOk, ALoggingPageThatCannotBeAppliedSwitchesBothOff)
{
    const auto logNotFound = [](const DataFolder &) { return Asked(LogNotFound, YesNoQuestion, AccessTitle); };
    // Caller search goes off in both rows though its file is there, because a failure on the
    // logging page, which comes first, counts for the whole dialog. No new log path is stored
    // either: in the first row it was not edited, and in the second the old empty one stays.
    const OkRow rows[] = {
        {.shows = "a missing log file the user will not have made",
         .start = {true, "rgwell.mdb", true, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .answers = {MsgBoxAnswer::No},
         .boxes = logNotFound,
         .end = {false, "rgwell.mdb", false, "msglog.mdb"}},
        {.shows = "a log file that cannot be made",
         .start = {true, "rgwell.mdb", false, ""},
         .callerFiles = {"rgwell.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { SetLog(d, true, f.file(QStringLiteral("gone/msglog.mdb"))); },
         .answers = {MsgBoxAnswer::Yes},
         .boxes =
             [](const DataFolder &f) {
                 return std::vector<AskedBox>{{LogNotFound, YesNoQuestion, AccessTitle},
                                              {InvalidPath(f.file(QStringLiteral("gone/msglog.mdb"))), 0, Title}};
             },
         .end = {false, "rgwell.mdb", false, ""}},
    };
    for (const OkRow &row : rows)
        RunOk(row);
}

TEST(DataOptionsOk, ANewLogFileIsStoredAndShownByTheLogTab)
{
    const auto logNotFound = [](const DataFolder &) { return Asked(LogNotFound, YesNoQuestion, AccessTitle); };
    // Each row expects one call of the rebind function handed to the dialog. The second row edits
    // nothing: the file at the stored path is missing and is made, and though the path is the same
    // the file is another, so the call is still due. The third finds its file there and asks
    // nothing.
    const OkRow rows[] = {
        {.shows = "a missing log file at a new path, made at the user's word",
         .start = {false, "", true, "msglog.mdb"},
         .logFiles = {"msglog.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtLogFile->setText(f.file(QStringLiteral("other/msglog.mdb"))); },
         .answers = {MsgBoxAnswer::Yes},
         .boxes = logNotFound,
         .end = {false, "", true, "other/msglog.mdb"},
         .rebinds = 1,
         .filesAfter = {"other/msglog.mdb"}},
        {.shows = "the stored log file made anew, which is another file under the old name",
         .start = {false, "", true, "msglog.mdb"},
         .answers = {MsgBoxAnswer::Yes},
         .boxes = logNotFound,
         .end = {false, "", true, "msglog.mdb"},
         .rebinds = 1,
         .filesAfter = {"msglog.mdb"}},
        {.shows = "another existing log file",
         .start = {false, "", true, "msglog.mdb"},
         .logFiles = {"msglog.mdb", "other/msglog.mdb"},
         .edit = [](frmDataOptions &d, const DataFolder &f) { d.txtLogFile->setText(f.file(QStringLiteral("other/msglog.mdb"))); },
         .end = {false, "", true, "other/msglog.mdb"},
         .rebinds = 1},
    };
    for (const OkRow &row : rows)
        RunOk(row);
}

TEST(DataOptionsOk, AnEngineThatCannotWorkSwitchesOffWhatNeedsIt)
{
    const auto engineBox = [](const DataFolder &) {
        // One box even with both features ticked, so the failure is told once and not again for
        // the second page.
        return Asked(QStringLiteral("Database Error - Database Engine Not Properly Installed\r\n\r\nThe database engine "
                                    "could not be initialized: the driver QNONE is not installed."),
                     MsgBoxStyle::Exclamation, Title);
    };
    // The files are made with the engine working; OK finds it gone.
    const auto breakEngine = [](frmDataOptions &, const DataFolder &) { DBEngine::SetDriverName(QStringLiteral("QNONE")); };
    // The last row expects no box: with neither feature ticked OK has no need of the engine, so
    // the broken driver goes unnoticed. In the first two rows the paths stay and just the switches
    // go off.
    const OkRow rows[] = {
        {.shows = "with logging checked, both are switched off",
         .start = {true, "rgwell.mdb", true, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .logFiles = {"msglog.mdb"},
         .edit = breakEngine,
         .boxes = engineBox,
         .end = {false, "rgwell.mdb", false, "msglog.mdb"}},
        {.shows = "with only caller search checked, caller search is",
         .start = {true, "rgwell.mdb", false, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .edit = breakEngine,
         .boxes = engineBox,
         .end = {false, "rgwell.mdb", false, "msglog.mdb"}},
        {.shows = "with neither checked, nothing needs it",
         .start = {false, "rgwell.mdb", false, "msglog.mdb"},
         .callerFiles = {"rgwell.mdb"},
         .edit = breakEngine,
         .end = {false, "rgwell.mdb", false, "msglog.mdb"}},
    };
    for (const OkRow &row : rows) {
        RunOk(row);
        // The driver name holds for the whole process, so it is put back after each row; the next
        // one makes its files with it before breaking it again.
        DBEngine::SetDriverName(QStringLiteral("QSQLITE"));
    }
}

TEST(DataOptions, BrowseOpensAtThePathBoxsFolderOrElseTheDataFolder)
{
    DataFolder folder;
    const QString office = folder.file(QStringLiteral("office"));
    QDir().mkpath(office);
    // ProgramDir() ends in a slash, as file names are added to it directly, while the chooser's
    // path has none; cleanPath removes it so the two can be compared.
    const QString dataFolder = QDir::cleanPath(ProgramDir());
    // If the data folder were the working folder, a chooser that fell back on the latter could not
    // be told from a right one.
    ASSERT_NE(dataFolder, QDir::currentPath());
    struct Row {
        const char *what;
        QString box;
        QString opens;
    };
    // An empty box and a path in a missing folder fall back on the data folder. A file opens its
    // folder even when the file itself is not there, as with rgwell.mdb here, and a folder opens
    // itself.
    const Row rows[] = {
        {"an empty box", QString(), dataFolder},
        {"a file in a folder that has gone", folder.file(QStringLiteral("gone/msglog.mdb")), dataFolder},
        {"a file of a folder that is there", office + QStringLiteral("/rgwell.mdb"), office},
        {"a folder", office, office},
    };
    auto dialog = Open();
    for (const Row &row : rows) {
        for (QPushButton *frmDataOptions::*button : {&frmDataOptions::cmdBrowse, &frmDataOptions::cmdBrowseLog}) {
            SCOPED_TRACE(row.what);
            // Removed before each click, so the rows that expect the data folder cover the case
            // where it is missing at that moment.
            QDir(dataFolder).removeRecursively();
            const bool callerPage = button == &frmDataOptions::cmdBrowse;
            dialog->TabStrip1->setCurrentIndex(callerPage ? 0 : 1);
            (callerPage ? dialog->txtDirectory : dialog->txtLogFile)->setText(row.box);
            QString opened;
            WhenShown<QFileDialog>([&](QFileDialog *box) {
                opened = box->directory().absolutePath();
                box->reject();
            });
            QTest::mouseClick((*dialog).*button, Qt::LeftButton);
            EXPECT_EQ(opened, row.opens);
        }
    }
}

TEST(DataOptions, AFeatureTickedWithoutAFileIsOfferedTheDefaultOneInTheDataFolder)
{
    struct Row {
        const char *shows;
        int page;
        QCheckBox *frmDataOptions::*box;
        QLineEdit *frmDataOptions::*path;
        bool emptiedAgain;   // the user empties the path box after ticking
        QString file, question;
    };
    const Row rows[] = {
        {"caller search", 0, &frmDataOptions::chDataEnabled, &frmDataOptions::txtDirectory, false,
         QStringLiteral("rgwell.mdb"), CallerNotFound},
        {"message logging", 1, &frmDataOptions::chkMessageLogEnabled, &frmDataOptions::txtLogFile, false,
         QStringLiteral("msglog.mdb"), LogNotFound},
        {"caller search, its box emptied again", 0, &frmDataOptions::chDataEnabled, &frmDataOptions::txtDirectory,
         true, QStringLiteral("rgwell.mdb"), CallerNotFound},
        {"message logging, its box emptied again", 1, &frmDataOptions::chkMessageLogEnabled,
         &frmDataOptions::txtLogFile, true, QStringLiteral("msglog.mdb"), LogNotFound},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // A first start: neither file named, the data folder not made yet.
        CloseCallerDatabase();
        CloseLogDatabase();
        // The folder goes with its files, so the default file is missing and the question below is
        // asked, whatever earlier tests made there. The databases are closed first, as they may be
        // in this folder.
        QDir(ProgramDir()).removeRecursively();
        SetSettings(false, QString(), false, QString());
        const QString offered = ProgramDir() + row.file;
        auto dialog = Open();
        dialog->TabStrip1->setCurrentIndex(row.page);
        QCheckBox *box = (*dialog).*row.box;
        QLineEdit *path = (*dialog).*row.path;
        // Clicks on the tick square at the left edge. Qt takes clicks on the square and the
        // caption alone, so the middle of a wide box could miss.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
        // The path is filled in at the tick, before OK; the file is made later, after the
        // question.
        EXPECT_EQ(path->text(), offered);
        // In these rows OK has to bring the default path back itself, as the checks below find it
        // in the box again.
        if (row.emptiedAgain)
            path->clear();
        ScriptedBoxesScope boxes;
        boxes.boxes().answers = {MsgBoxAnswer::Yes};
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(boxes.boxes().asked, Asked(row.question, YesNoQuestion, AccessTitle));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(path->text(), offered);
        EXPECT_TRUE(QFile::exists(offered));
        const DataSettings stored = Stored();
        EXPECT_EQ(row.page == 0 ? stored.callerOn : stored.logOn, true);
        EXPECT_EQ(row.page == 0 ? stored.callerPath : stored.logPath, offered);
    }
    CloseCallerDatabase();
    CloseLogDatabase();
}

TEST(DataOptions, CancelChangesNothing)
{
    DataFolder folder;
    // The files are named but not made. If cancelling did any of OK's work, a question would show
    // among the boxes or the file would appear.
    SetSettings(true, folder.file(QStringLiteral("rgwell.mdb")), true, folder.file(QStringLiteral("msglog.mdb")));
    const DataSettings before = Stored();
    ScriptedBoxesScope boxes;
    for (const bool escape : {false, true}) {
        auto dialog = Open();
        SetCaller(*dialog, false, folder.file(QStringLiteral("x.mdb")));
        SetLog(*dialog, false, folder.file(QStringLiteral("y.mdb")));
        if (escape)
            Press(Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored(), before);
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("rgwell.mdb"))));
}

// ---- The start-up check ----

TEST(CheckDatabases, MakesTheFilesOfTheFeaturesSwitchedOn)
{
    // At start-up the user is told and not asked: these are notices with no choice, unlike the
    // questions of the dialog.
    const QString callerInfo = QStringLiteral("A Caller Database Will Now Be Created");
    const QString logInfo = QStringLiteral("A Message Log Database Will Now Be Created");
    constexpr int Info = MsgBoxStyle::Information;
    // The default files are in the program's own data folder, outside the folder of a row, so they
    // outlast a row unless they are removed.
    const QString defaultCaller = ProgramDir() + QStringLiteral("rgwell.mdb");
    const QString defaultLog = ProgramDir() + QStringLiteral("msglog.mdb");
    struct Row {
        const char *shows;
        DataSettings start;   // paths in the row's folder
        // Afterwards; "default" names the file in the program's directory.
        std::function<std::vector<AskedBox>(const DataFolder &)> boxes;
        DataSettings end;
        std::vector<QString> made;
    };
    // The settings change in two ways: a feature switched on without a path gets the default one,
    // and a feature whose named file cannot be made is switched off and keeps its path.
    const Row rows[] = {
        {"both off: nothing shown, nothing made", {false, "", false, ""}, {}, {false, "", false, ""}, {}},
        {"caller search on without a path: the default file", {true, "", false, ""},
         [&](const DataFolder &) { return std::vector<AskedBox>{{callerInfo, Info, Title}}; },
         {true, "default", false, ""}, {defaultCaller}},
        {"caller search on with a missing file", {true, "rgwell.mdb", false, ""},
         [&](const DataFolder &) { return std::vector<AskedBox>{{callerInfo, Info, Title}}; },
         {true, "rgwell.mdb", false, ""}, {QStringLiteral("rgwell.mdb")}},
        {"caller search on with a file that cannot be made is switched off", {true, "gone/rgwell.mdb", false, ""},
         [&](const DataFolder &f) {
             return std::vector<AskedBox>{{callerInfo, Info, Title}, {InvalidPath(f.file(QStringLiteral("gone/rgwell.mdb"))), 0, Title}};
         },
         {false, "gone/rgwell.mdb", false, ""}, {}},
        {"logging on without a path: the default file", {false, "", true, ""},
         [&](const DataFolder &) { return std::vector<AskedBox>{{logInfo, Info, Title}}; },
         {false, "", true, "default"}, {defaultLog}},
        {"logging on with a missing file", {false, "", true, "msglog.mdb"},
         [&](const DataFolder &) { return std::vector<AskedBox>{{logInfo, Info, Title}}; },
         {false, "", true, "msglog.mdb"}, {QStringLiteral("msglog.mdb")}},
        {"logging on with a file that cannot be made is switched off", {false, "", true, "gone/msglog.mdb"},
         [&](const DataFolder &f) {
             return std::vector<AskedBox>{{logInfo, Info, Title}, {InvalidPath(f.file(QStringLiteral("gone/msglog.mdb"))), 0, Title}};
         },
         {false, "", false, "gone/msglog.mdb"}, {}},
        {"both on without paths: both default files, caller first", {true, "", true, ""},
         [&](const DataFolder &) { return std::vector<AskedBox>{{callerInfo, Info, Title}, {logInfo, Info, Title}}; },
         {true, "default", true, "default"}, {defaultCaller, defaultLog}},
        {"both on with their files there: nothing shown", {true, "there.mdb", true, "there.mdb"}, {},
         {true, "there.mdb", true, "there.mdb"}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        DataFolder folder;
        QFile::remove(defaultCaller);
        QFile::remove(defaultLog);
        // One byte that is no database: the check is satisfied by a file being there and does not
        // open it.
        WriteBytes(folder.file(QStringLiteral("there.mdb")), "x");
        SetSettings(row.start.callerOn, At(folder, row.start.callerPath), row.start.logOn, At(folder, row.start.logPath));
        ScriptedBoxesScope boxes;
        CheckDatabases();
        EXPECT_EQ(boxes.boxes().asked, row.boxes ? row.boxes(folder) : std::vector<AskedBox>{});
        const auto endPath = [&](const QString &name, const QString &byDefault) {
            return name == QLatin1String("default") ? byDefault : At(folder, name);
        };
        const DataSettings end{row.end.callerOn, endPath(row.end.callerPath, defaultCaller), row.end.logOn,
                               endPath(row.end.logPath, defaultLog)};
        EXPECT_EQ(Stored(), end);
        for (const QString &made : row.made) {
            const QString file = made.startsWith(QLatin1Char('/')) ? made : folder.file(made);
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        }
        // Rows that make nothing must not fall back on the default files either, such as when a
        // path in gone fails.
        if (row.made.empty()) {
            EXPECT_FALSE(QFile::exists(defaultCaller));
            EXPECT_FALSE(QFile::exists(defaultLog));
        }
        EXPECT_FALSE(CallerDbOpen()) << "nothing is opened";
    }
}

TEST(CheckDatabases, ADefaultFileThatCannotBeMadeLeavesCallerSearchOn)
{
    // The program's directory cannot be written.
    const QString directory = ProgramDir();
    ASSERT_TRUE(QDir().mkpath(directory));
    // Mode bits do not bind a process run as root, so the test needs this to be active before it
    // can rely on the folder being closed to writing.
    PermissionsHold permissions;
    ASSERT_TRUE(permissions.active());
    // Read and execute are left, so the folder can still be entered and looked into while a new
    // file in it is refused.
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SetSettings(true, QString(), false, QString());
    ScriptedBoxesScope boxes;
    CheckDatabases();
    const QString file = directory + QStringLiteral("rgwell.mdb");
    const std::vector<AskedBox> expected{
        {QStringLiteral("A Caller Database Will Now Be Created"), MsgBoxStyle::Information, Title},
        {QStringLiteral("The database engine cannot open the file %1. You may not have permission to write there.").arg(Quoted(file)), 0, Title}};
    EXPECT_EQ(boxes.boxes().asked, expected);
    // Unlike a named file that cannot be made, the default one leaves the switch on, and its path
    // is stored though no file is there.
    EXPECT_EQ(Stored(), (DataSettings{true, file, false, QString()}));
    EXPECT_FALSE(QFile::exists(file));
    // Writing is allowed again, or later tests could make nothing in the folder.
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The data folder the default files go into is made when missing. A link in its place is
// followed only when it is the user's own (a folder moved to another disk): one that another
// user left there is refused with a box, and nothing is made where it points.
TEST(CheckDatabases, ALinkInPlaceOfTheDataFolderIsFollowedOnlyWhenItIsTheUsers)
{
    const QString directory = ProgramDir();
    // Without the closing slash, as a path that ends in one names the folder behind the link and
    // not the link.
    const QString link = QDir::cleanPath(directory);
    const struct {
        const char *shows;
        uid_t owner;
        bool followed;
    } rows[] = {
        {"a link of the user's own", ::geteuid(), true},
        {"a link another user left", ::geteuid() + 4242, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        DataFolder elsewhere;
        // The link points to the temporary folder itself, found as the folder of a file x in it.
        // QFile::link fails when the name is taken, so the data folder must not be there.
        ASSERT_TRUE(QFile::link(QFileInfo(elsewhere.file(QStringLiteral("x"))).absolutePath(), link));
        // lchown changes the link and not the folder behind it, and a group of -1 leaves the group
        // alone. The other owner is a number 4242 above the user's own, which needs no account.
        if (row.owner != ::geteuid() && ::lchown(QFile::encodeName(link).constData(), row.owner, gid_t(-1)) != 0)
            GTEST_SKIP() << "giving a link to another user needs root";
        SetSettings(true, QString(), false, QString());
        ScriptedBoxesScope boxes;
        CheckDatabases();
        std::vector<AskedBox> expected{{QStringLiteral("A Caller Database Will Now Be Created"), MsgBoxStyle::Information, Title}};
        expected.reserve(2);  // room for both: GCC 12 sees a bounds fault in growing from one
        if (!row.followed)
            expected.push_back({QStringLiteral("The data folder %1 cannot be made.\r\n\r\n%2 is not a folder, or is a link that another user made.")
                                    .arg(directory, link),
                                MsgBoxStyle::Exclamation, Title});
        EXPECT_EQ(boxes.boxes().asked, expected);
        EXPECT_EQ(QFile::exists(elsewhere.file(QStringLiteral("rgwell.mdb"))), row.followed);
        // A refused link leaves the switch on and the path empty, while a followed one stores the
        // path through the link and not that of the folder it points to.
        EXPECT_EQ(Stored(), (DataSettings{true, row.followed ? directory + QStringLiteral("rgwell.mdb") : QString(), false, QString()}));
        // Removes the link and leaves its folder; the name has to be free for the next row.
        ASSERT_TRUE(QFile::remove(link));
    }
}

} // namespace
