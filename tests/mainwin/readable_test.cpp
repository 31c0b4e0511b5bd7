// What the reader can see of the main window on a real post office, at the resolution the test
// runs at (CTest runs these at 96 and at 144 DPI): the beginning of a long value in a box, a long
// "Taken By" name, the toolbar's pictures, the log rows picked with the keys, the whole text of
// a list entry cut short, the unread entries, and the help window.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/jet/datacontrol.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "mainwin/imagelist.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "platform/twips.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "tools/recipientlist.h"

namespace {

QImage Shot(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the box shows the beginning of its text: it looks as it does scrolled to its start,
// and not as it does scrolled to its end.
testing::AssertionResult ShowsItsStart(QLineEdit *box)
{
    const QImage shown = Shot(box);
    const int cursor = box->cursorPosition();
    box->setCursorPosition(int(box->text().size()));
    const QImage end = Shot(box);
    box->setCursorPosition(0);
    const QImage start = Shot(box);
    box->setCursorPosition(cursor);
    if (start == end)
        return testing::AssertionFailure() << "\"" << box->text().toStdString() << "\" fits its box";
    if (shown == end)
        return testing::AssertionFailure() << "shows the end of \"" << box->text().toStdString() << '"';
    if (shown != start)
        return testing::AssertionFailure() << "shows the middle of \"" << box->text().toStdString() << '"';
    return testing::AssertionSuccess();
}

// The same picture, but for the rounding of a blend.
bool Alike(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                return false;
        }
    }
    return true;
}
// True when the button shows the picture drawn at `size` pixels from its SVG, pixel for pixel
// over the button's own background (a picture drawn smaller and scaled up is not).
testing::AssertionResult ShowsPicture(QToolBar *bar, QAction *action, const QString &svg, int size)
{
    QWidget *button = bar->widgetForAction(action);
    const QImage shown = Shot(button);
    const QIcon icon = action->icon();
    // An icon of nothing: without one the button would show its text.
    QPixmap nothing(size, size);
    nothing.fill(Qt::transparent);
    action->setIcon(QIcon(nothing));
    const QImage background = Shot(button);
    action->setIcon(icon);
    const QPixmap picture = ImageList::Render(svg, QSize(size, size));
    for (int y = 0; y + size <= shown.height(); ++y) {
        for (int x = 0; x + size <= shown.width(); ++x) {
            QImage expected = background;
            QPainter(&expected).drawPixmap(x, y, picture);
            if (Alike(expected, shown))
                return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "no " << size << " px picture " << svg.toStdString() << " on a "
                                       << shown.width() << "x" << shown.height() << " button";
}

// The tool tip a control shows where the mouse rests on it; empty when it shows none.
QString ToolTipAt(QWidget *widget, QPoint at)
{
    // The tool tip of the last look goes at once (hideText lets it linger a moment).
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel"))
            top->hide();
    }
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Bob's program on a post office where Ann sends, with its message log in the data folder.
class Readable : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logFolder.isValid());
        const QString log = logFolder.filePath(QStringLiteral("msglog.mdb"));
        ASSERT_TRUE(CreateLogDatabase(log));
        Settings::shared().SetMessageLog(log);
        Settings::shared().SetMessageLogEnabled(true);
        OfficeWindowFixture::SetUp();
    }
    void TearDown() override
    {
        OfficeWindowFixture::TearDown();
        CloseLogDatabase();
    }

    // Ann sends the slip; the program fetches it as the start-up does; gives its list entry.
    QTreeWidgetItem *receive(const PhoneMessage &slip)
    {
        const QString subject = BuildPhoneSubject(slip);
        send(subject, BuildNoteText(slip));
        window->FetchPhoneMessages(true, true);
        return window->lvMsgs->ItemByKey(idOf(subject));
    }
    void clickItem(QTreeWidgetItem *item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window->lvMsgs->viewport(), Qt::LeftButton, {}, window->lvMsgs->visualItemRect(item).center());
    }
    void clickLogTab()
    {
        QTabBar *bar = window->tabMessages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        ASSERT_TRUE(window->dblstMessages->isVisible());
    }
    void clickLogRow(int row)
    {
        const QRect rect = window->dblstMessages->visualRect(window->dataLog->index(row));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(window->dblstMessages->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QLineEdit *box(int index) const { return static_cast<QLineEdit *>(window->tbMsg[index]); }

    QTemporaryDir logFolder;
    ScriptedSoundScope sound;
};

PhoneMessage Slip(const QString &caller, const QString &phone)
{
    PhoneMessage slip;
    slip.date = QStringLiteral("5/14/96");
    slip.time = QStringLiteral("2:35 PM");
    slip.to = QStringLiteral("Bob Roe");
    slip.caller = caller;
    slip.company = QStringLiteral("Acme Tool Supply");
    slip.phone = phone;
    slip.note = QStringLiteral("Please call back.");
    return slip;
}

} // namespace

TEST_F(Readable, ABoxShowsTheBeginningOfALongValue)
{
    PhoneMessage slip = Slip(QStringLiteral("Maximiliana Featherstonehaugh-Wolfeschlegel"),
                             QStringLiteral("+44 20 7946 0958 extension 1234"));
    slip.to = QStringLiteral("Bob Roe; Carol Diaz; Dana Ruiz; Pat Quinn; Lee Chan");
    slip.company = QStringLiteral("Consolidated Precision Instruments International");
    // The first opening writes the record that the log tab then lists.
    const struct {
        const char *shown;
        std::function<void()> show;
    } rows[] = {
        {"a message opened from the pending list", [&] { clickItem(receive(slip)); }},
        {"its record picked on the log tab", [&] {
             clickLogTab();
             ASSERT_EQ(window->dataLog->rowCount(), 1);
             clickLogRow(0);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shown);
        row.show();
        ASSERT_EQ(window->SlipText(4), slip.caller);
        for (int index : {3, 4, 5, 6}) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(ShowsItsStart(box(index)));
        }
    }
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Readable, TakenByShowsTheWholeNameOrItsBeginningAndAnEllipsisWithTheNameInItsToolTip)
{
    signOn(QStringLiteral("bart"), QStringLiteral("Bartholomew Featherstonehaugh-Wolfe"));
    // The label takes the room up to the receipt box, about 85 pixels at 96 DPI.
    const struct {
        const char *sender;
        QString name;
        bool shortened;
    } rows[] = {
        {"ann", QStringLiteral("Ann Lee"), false},
        {"bart", QStringLiteral("Bartholomew Featherstonehaugh-Wolfe"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.sender);
        const PhoneMessage slip = Slip(QStringLiteral("Dana Ruiz ") + QLatin1String(row.sender), QStringLiteral("555-0142"));
        SendTo(users[QLatin1String(row.sender)]->messages, {QStringLiteral("Bob Roe")}, BuildPhoneSubject(slip),
               BuildNoteText(slip), QString::fromUtf16(PhoneMessageClass));
        window->FetchPhoneMessages(true, true);
        clickItem(window->lvMsgs->ItemByKey(idOf(BuildPhoneSubject(slip))));
        QLabel *taken = window->laBy;
        const QString name = taken->text();
        ASSERT_EQ(name, row.name);

        // The name drawn in the label's font with all the room it wants, cut at the label's edge.
        QLabel whole(name, taken->parentWidget());
        whole.setFont(taken->font());
        whole.setAlignment(taken->alignment());
        whole.setGeometry(QRect(taken->pos(), QSize(taken->width() * 4, taken->height())));
        const QImage cut = Shot(&whole).copy(QRect(QPoint(), taken->size()));
        const QImage shown = Shot(taken);
        const int beginning = taken->width() / 3;
        EXPECT_EQ(shown.copy(0, 0, beginning, shown.height()), cut.copy(0, 0, beginning, cut.height()))
            << "the name's beginning is drawn as it is";
        EXPECT_EQ(shown != cut, row.shortened) << (row.shortened ? "a letter cut in two at the edge" : "the whole name");
        EXPECT_EQ(ToolTipAt(taken, taken->rect().center()), row.shortened ? name : QString());
    }
}

TEST_F(Readable, ToolbarPicturesGrowWithTheScreenAndStaySharp)
{
    // 16 pixels at 96 DPI, a sixth of an inch.
    const int size = TwipsToPixelsX(240, window.get());
    const struct {
        const char *key;
        const char *picture;
    } rows[] = {
        {"Compose", "compose"}, {"Send", "send"}, {"Save", "save"}, {"Print", "print"}, {"Delete", "delete"},
        {"GetNew", "getnew"},   {"Dial", "dial"}, {"Help", "help"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        QAction *button = window->ToolbarButton(QLatin1String(row.key));
        ASSERT_TRUE(button && button->isEnabled());
        EXPECT_TRUE(ShowsPicture(window->toolbarMain, button, QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(row.picture)), size));
    }
    QAction *arrow = window->Toolbar1->actions().value(0);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(ShowsPicture(window->Toolbar1, arrow, QStringLiteral(":/pictures/arrow.svg"), size));
}

TEST_F(Readable, TheHelpWindowClosesOnEscape)
{
    QTest::mouseClick(window->toolbarMain->widgetForAction(window->ToolbarButton(QStringLiteral("Help"))), Qt::LeftButton);
    QPointer<QWidget> help;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("helpWindow") && top->isVisible())
            help = top;
    }
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help || !help->isVisible(); }, 5000));
}

TEST_F(Readable, ALogRowPickedWithTheKeysShowsAsAClickDoes)
{
    QString errorText;
    for (const auto &[date, caller] : {std::pair{"3/14/96", "Jones"}, {"3/15/96", "John Smith"}, {"3/16/96", "Karen Lee"}}) {
        PhoneMessage slip = Slip(QLatin1String(caller), QStringLiteral("555-0142"));
        slip.date = QLatin1String(date);
        ASSERT_GT(LogMessage(slip, errorText), 0);
    }
    clickLogTab();
    ASSERT_EQ(window->dataLog->rowCount(), 3);  // the newest first
    clickLogRow(1);
    EXPECT_EQ(window->SlipText(4), QStringLiteral("John Smith"));
    ASSERT_EQ(QApplication::focusWidget(), window->dblstMessages);
    const struct {
        Qt::Key key;
        const char *caller;
    } steps[] = {
        {Qt::Key_Down, "Jones"}, {Qt::Key_Up, "John Smith"}, {Qt::Key_Home, "Karen Lee"}, {Qt::Key_End, "Jones"},
        {Qt::Key_PageUp, "Karen Lee"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(window->dblstMessages, step.key);
        EXPECT_EQ(window->SlipText(4), QLatin1String(step.caller));
        EXPECT_EQ(window->SlipText(1), window->dataLog->data(window->dblstMessages->currentIndex()).toString().section(QLatin1Char(' '), 0, 0));
    }
    // A key that moves nowhere leaves the slip as it is.
    window->ClearMessage();
    QTest::keyClick(window->dblstMessages, Qt::Key_Up);
    EXPECT_EQ(window->SlipText(4), QString());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Readable, AListEntryCutShortHasItsWholeTextAsItsToolTip)
{
    const QString longName = QStringLiteral("Maximiliana Featherstonehaugh-Wolfeschlegel");
    receive(Slip(QStringLiteral("Ann Lee"), QStringLiteral("555-0142")));
    QTreeWidgetItem *cut = receive(Slip(longName, QStringLiteral("555-0199")));
    ASSERT_NE(cut, nullptr);
    QString errorText;
    PhoneMessage logged = Slip(longName, QStringLiteral("555-0199"));
    logged.to = QStringLiteral("Bob Roe; Carol Diaz; Dana Ruiz; Pat Quinn; Lee Chan");
    ASSERT_GT(LogMessage(logged, errorText), 0);
    ASSERT_GT(LogMessage(Slip(QStringLiteral("Ann Lee"), QStringLiteral("555-0142")), errorText), 0);
    const QString recipients = logFolder.filePath(QStringLiteral("recips.lst"));
    {
        QFile file(recipients);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Ann Lee\r\n%1\r\n").arg(longName).toUtf8());
    }
    Settings::shared().SetRecipsFile(recipients);
    LoadRecipientList(window->lstRecipients);

    // The tool tip in the middle of an entry's text: the pending list's name column, a row of
    // the log, a name of the recipient pick list.
    const auto pending = [&](const QString &name) {
        ListView *list = window->lvMsgs;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == name) {
                const QRect row = list->visualItemRect(list->topLevelItem(i));
                return ToolTipAt(list->viewport(), QPoint(list->header()->sectionSize(0) / 2, row.center().y()));
            }
        }
        return QStringLiteral("no entry ") + name;
    };
    const auto logRow = [&](int row) {
        QListView *list = window->dblstMessages;
        return ToolTipAt(list->viewport(), list->visualRect(window->dataLog->index(row)).center());
    };
    const auto pickList = [&](int row) {
        QListWidget *list = window->lstRecipients;
        return ToolTipAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    };
    EXPECT_EQ(pending(longName), longName);
    EXPECT_EQ(pending(QStringLiteral("Ann Lee")), QString());

    // Typing the beginning of a name picks it in the list; the arrow button drops the list down.
    QTest::keyClicks(window->tbMsg[3], QStringLiteral("Max"));
    QTest::mouseClick(window->Toolbar1->widgetForAction(window->Toolbar1->actions().value(0)), Qt::LeftButton);
    ASSERT_TRUE(window->lstRecipients->isVisible());
    ASSERT_EQ(window->lstRecipients->count(), 2);
    const int longRow = window->lstRecipients->item(0)->text() == longName ? 0 : 1;
    EXPECT_EQ(pickList(longRow), longName);
    EXPECT_EQ(pickList(1 - longRow), QString());
    QTest::keyClick(window->lstRecipients, Qt::Key_Escape);

    clickLogTab();
    ASSERT_EQ(window->dataLog->rowCount(), 2);
    const QString longRowText = window->dataLog->data(window->dataLog->index(1)).toString();
    ASSERT_TRUE(longRowText.contains(longName)) << longRowText.toStdString();
    EXPECT_EQ(logRow(1), longRowText);
    EXPECT_EQ(logRow(0), QString());
    // In a wider window the row shows whole.
    window->resize(window->width() + 600, window->height());
    QApplication::processEvents();
    EXPECT_EQ(logRow(1), QString());
}

TEST_F(Readable, UnreadEntriesShowBoldAndTurnPlainOnceRead)
{
    const PhoneMessage read = Slip(QStringLiteral("Ann Lee"), QStringLiteral("555-0142"));
    const PhoneMessage unread = Slip(QStringLiteral("Ann Lee"), QStringLiteral("555-0199"));
    send(BuildPhoneSubject(read), BuildNoteText(read));
    readElsewhere(BuildPhoneSubject(read));
    QTreeWidgetItem *unreadItem = receive(unread);
    QTreeWidgetItem *readItem = window->lvMsgs->ItemByKey(idOf(BuildPhoneSubject(read)));
    ASSERT_TRUE(unreadItem && readItem);
    // The dark pixels of an entry's name, right of its picture; nothing selected, the focus
    // elsewhere, so that both are drawn alike but for their text.
    const auto ink = [&](QTreeWidgetItem *item) {
        window->ClearMessage();
        window->tbMsg[4]->setFocus();
        ListView *list = window->lvMsgs;
        const QRect row = list->visualItemRect(item);
        const int left = list->iconSize().width() + 8;
        const QImage cell = Shot(list->viewport()).copy(left, row.top(), list->header()->sectionSize(0) - left, row.height());
        int dark = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                dark += qGray(cell.pixel(x, y)) < 128;
        return dark;
    };
    const int readInk = ink(readItem);
    ASSERT_GT(readInk, 0);
    EXPECT_GT(ink(unreadItem), readInk * 5 / 4) << "the unread entry is bold";
    clickItem(unreadItem);
    EXPECT_EQ(ink(unreadItem), readInk) << "read, it is drawn as the other";
}
