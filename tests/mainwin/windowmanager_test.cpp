// The program's windows on a real X server, framed by a window manager and on a bare server
// (CTest runs each test both ways), with Bob's program on a real post office: the titles the
// frames show, and the keyboard focus of the new-message pop-up.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/moddata.h"
#include "mail/ui/qtmailprompts.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "platform/qtmessagebox.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "mainwin/frmnotify.h"
#include "mainwin/notifications.h"
#include "xsession.h"

namespace {

// A window manager on a loaded machine can take seconds to map, frame and draw a window.
constexpr int WaitMs = 30000;

bool Framed(const QWidget *window)
{
    return !WindowManagerRunning() || window->frameGeometry() != window->geometry();
}

// The window manager has given the window a title bar.
bool Titled(const QWidget *window)
{
    return FrameExtents(window).top() > 0;
}

// The title bar once the window manager has drawn it and left it so for a quarter of a second
// (a change of focus redraws it a moment later); unlike `before` when given.
QImage SteadyTitleBar(const QWidget *window, const QImage &before = {})
{
    QImage last;
    int alike = 0;
    const bool drawn = QTest::qWaitFor([&] {
        const QImage now = TitleBar(window);
        alike = !now.isNull() && now == last && now != before ? alike + 1 : 0;
        last = now;
        if (alike < 5)
            QTest::qWait(50);
        return alike >= 5;
    }, WaitMs);
    return drawn ? last : QImage();
}

// The span of the columns where two pictures of a title bar differ.
int ChangedSpan(const QImage &a, const QImage &b)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// How wide the title is drawn in the window's title bar: the span of the columns that change
// when the title becomes a dot, the window's picture and buttons staying as they are. A span
// over the whole bar is a bar redrawn for a change of focus between the two pictures: measured
// again.
int TitleWidth(QWidget *window)
{
    const QString title = window->windowTitle();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QImage withTitle = SteadyTitleBar(window);
        window->setWindowTitle(QStringLiteral("."));
        const QImage withDot = SteadyTitleBar(window, withTitle);
        window->setWindowTitle(title);
        const QImage again = SteadyTitleBar(window, withDot);
        if (withTitle.isNull() || withDot.isNull() || withTitle.size() != withDot.size())
            return -1;
        const int span = ChangedSpan(withTitle, withDot);
        if (span < withTitle.width() - 2 && again == withTitle)
            return span;
    }
    return -1;
}

// How wide the title is drawn where it has all the room it wants.
int WholeTitleWidth(const QString &title)
{
    QWidget wide;
    wide.setWindowTitle(title);
    wide.resize(1000, 100);
    wide.show();
    // Active, as the dialog was: the bar changes its colours with the focus.
    wide.activateWindow();
    if (!QTest::qWaitForWindowActive(&wide, WaitMs) || !QTest::qWaitFor([&] { return Titled(&wide); }, WaitMs))
        return -1;
    return TitleWidth(&wide);
}

// Runs `check` on the dialog that `open` shows modally, then cancels it.
void WhileOpen(const std::function<void()> &open, const std::function<void(QWidget &)> &check)
{
    bool seen = false;
    bool handled = false;
    // Looked for on a timer, not once: the event loop may turn before the dialog opens (while
    // the program waits for the mail system).
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (handled || !dialog || !dialog->isVisible())
            return;
        handled = true;
        look.stop();
        if (QTest::qWaitForWindowExposed(dialog, WaitMs) && QTest::qWaitFor([&] { return Titled(dialog); }, WaitMs)) {
            seen = true;
            check(*dialog);
        }
        if (auto *modal = qobject_cast<QDialog *>(dialog.data()))
            modal->reject();
    });
    look.start();
    open();
    look.stop();
    EXPECT_TRUE(handled) << "no dialog";
    EXPECT_TRUE(seen) << "the dialog was not framed";
}

// Bob's program on a post office where Ann sends, its main window framed.
class WindowManager : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        OfficeWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(window.get()); }, WaitMs));
    }

    ScriptedSoundScope sound;
};

} // namespace

TEST_F(WindowManager, EveryDialogIsWideEnoughForItsTitle)
{
    if (!WindowManagerRunning())
        GTEST_SKIP() << "only a window manager draws titles";
    // The program's own dialogs and boxes, which a person at the desk would answer.
    std::unique_ptr<MailPrompts> scripted = InstallMailPrompts(std::make_unique<QtMailPrompts>());
    std::unique_ptr<MessageBoxService> scriptedBoxes = InstallMessageBoxService(std::make_unique<QtMessageBoxService>());
    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    window->FetchPhoneMessages(true, true);
    QTemporaryDir logFolder;
    const struct {
        const char *dialog;
        std::function<void()> open;
    } rows[] = {
        {"the sign-on dialog", [] {
             Settings::shared().SetNewSession(true);
             LogonMail();
         }},
        {"the address book", [] {
             MailPromptsService().addressBook({AddressEntry{QStringLiteral("ann"), QStringLiteral("Ann Lee"), QStringLiteral("ann")}}, {});
         }},
        {"the name to forward to", [&] {
             window->lvMsgs->setCurrentItem(window->lvMsgs->topLevelItem(0));
             window->ItemClick();
             ASSERT_TRUE(window->cbForward->isEnabled());
             window->cbForward->click();
         }},
        {"a message box", [&] { window->DeleteSelectedMessage(); }},
        {"the About box", [&] { window->ShowAbout(); }},
        {"the Find dialog", [&] {
             // It asks only when there is a log to search.
             Settings::shared().SetMessageLog(logFolder.filePath(QStringLiteral("msglog.mdb")));
             ASSERT_TRUE(CreateLogDatabase(Settings::shared().MessageLog()));
             window->FindInLog();
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.dialog);
        window->ClearMessage();
        QString title;
        int drawn = -1;
        WhileOpen(row.open, [&](QWidget &dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, WaitMs));
            title = dialog.windowTitle();
            drawn = TitleWidth(&dialog);
        });
        EXPECT_GE(drawn, WholeTitleWidth(title) - 1) << title.toStdString() << " is cut";
    }
    InstallMessageBoxService(std::move(scriptedBoxes));
    InstallMailPrompts(std::move(scripted));
}

// The controls of the window that the Tab key visits, as they are shown now.
QList<QWidget *> FocusableControls(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)
            && !control->focusProxy() && control->window() == &window)
            controls.append(control);
    }
    return controls;
}

// Each control the Tab key reaches looks other when it has the keyboard focus than without it:
// whoever works by the keyboard sees where the keys go.
void ExpectFocusShown(QWidget &window, const char *where)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, WaitMs)) << where;
    // What a press of the Tab key sets in its window: from then on the focus is drawn.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    const QList<QWidget *> controls = FocusableControls(window);
    ASSERT_FALSE(controls.isEmpty()) << where;
    for (QWidget *control : controls) {
        control->clearFocus();
        QTest::qWait(20);
        const QImage without = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        ASSERT_TRUE(control->hasFocus()) << where << ": " << control->objectName().toStdString();
        EXPECT_NE(control->grab().toImage(), without)
            << where << ": " << control->metaObject()->className() << " " << control->objectName().toStdString()
            << " looks the same with the focus";
    }
}

QAction *MenuItem(QWidget &window, const char *text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == QLatin1String(text))
            return action;
    }
    return nullptr;
}

TEST_F(WindowManager, EveryControlShowsWhenItHasTheFocus)
{
    std::unique_ptr<MailPrompts> scripted = InstallMailPrompts(std::make_unique<QtMailPrompts>());
    window->activateWindow();
    ExpectFocusShown(*window, "the main window");
    QTemporaryDir logFolder;
    const struct {
        const char *dialog;
        std::function<void()> open;
    } rows[] = {
        {"Preferences", [&] { MenuItem(*window, "&Preferences...")->trigger(); }},
        {"Data Options", [&] { MenuItem(*window, "&Data Options...")->trigger(); }},
        {"Recipient List", [&] { MenuItem(*window, "&Recipient List...")->trigger(); }},
        {"the address book", [] {
             MailPromptsService().addressBook({AddressEntry{QStringLiteral("ann"), QStringLiteral("Ann Lee"), QStringLiteral("ann")}}, {});
         }},
        {"the About box", [&] { window->ShowAbout(); }},
        {"the Find dialog", [&] {
             // It asks only when there is a log to search.
             Settings::shared().SetMessageLog(logFolder.filePath(QStringLiteral("msglog.mdb")));
             ASSERT_TRUE(CreateLogDatabase(Settings::shared().MessageLog()));
             window->FindInLog();
         }},
    };
    for (const auto &row : rows) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> dialog;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->isVisible();
            }, WaitMs)) << row.dialog;
            ExpectFocusShown(*dialog, row.dialog);
            checked = true;
            if (auto *modal = qobject_cast<QDialog *>(dialog.data()))
                modal->reject();
        });
        row.open();
        EXPECT_TRUE(checked) << row.dialog;
    }
    InstallMailPrompts(std::move(scripted));
}

TEST_F(WindowManager, ThePopUpTakesTheKeysWhenItAppearsOverTheActiveMainWindow)
{
    // Escape closes the pop-up, Enter goes to Ringwell; in the slip Enter would move on to the
    // next box and Escape do nothing.
    const struct {
        const char *key;
        quint32 keysym;
        int result;
    } rows[] = {
        {"Escape", 0xff1b, QDialog::Rejected},
        {"Enter", 0xff0d, QDialog::Accepted},
    };
    int sent = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return HasInputFocus(window.get()); }, WaitMs));
        window->tbMsg[4]->setFocus();

        send(QStringLiteral("PHONE: Dana Ruiz\t555-01%1").arg(++sent));
        window->FetchPhoneMessages(false, std::nullopt);
        QPointer<frmNotify> popup = window->Alerts().Popup();
        ASSERT_TRUE(popup && popup->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return HasInputFocus(popup); }, WaitMs)) << "the keys still go to the main window";
        int result = -1;
        QObject::connect(popup, &QDialog::finished, popup, [&](int finished) { result = finished; });
        ASSERT_TRUE(PressKey(row.keysym));
        EXPECT_TRUE(QTest::qWaitFor([&] { return result == row.result; }, WaitMs)) << "the pop-up did not take the key";
        EXPECT_EQ(window->focusWidget(), window->tbMsg[4]) << "the key reached the slip";
        if (popup)
            popup->reject();
        QTest::qWait(50);
    }
}
