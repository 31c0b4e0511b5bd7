/*
 * Shows the manual in one reusable browser window, reached through free functions that forward to
 * a single shared service. Each request is turned into a resource address, then the window is
 * built if there is none, its owner is recorded, the page is loaded and the window is brought to
 * the front. Closing the window destroys it, so the next request builds a new one with an empty
 * history.
 */
#include "platform/help.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

#include "platform/messagebox.h"

namespace {

struct ContextTopic {
    int context;
    const char *page;
};

constexpr ContextTopic contextTopics[] = {
    {HelpContext::Preferences, "preferences.html"},
};

const char *const manualRoot = "qrc:/help/";

} // namespace

// All three are guarded pointers because the frame deletes itself on closing and an owner may be
// destroyed first; each then reads as null instead of dangling.
struct QtHelpService::Window {
    QPointer<QMainWindow> frame;
    QPointer<QTextBrowser> browser;
    QPointer<QWidget> owner;
};

QtHelpService::QtHelpService() = default;

QtHelpService::~QtHelpService()
{
    // After the application object is gone, so are its windows.
    if (m_window && m_window->frame && QCoreApplication::instance())
        delete m_window->frame;
}

QUrl QtHelpService::contentsPage()
{
    return QUrl(QLatin1String(manualRoot) + QStringLiteral("index.html"));
}

QUrl QtHelpService::contextPage(int context)
{
    // Context 20 gives qrc:/help/preferences.html; a number without an entry, such as 7, falls
    // through to the contents page.
    for (const ContextTopic &topic : contextTopics) {
        if (topic.context == context)
            return QUrl(QLatin1String(manualRoot) + QLatin1String(topic.page));
    }
    return contentsPage();
}

void QtHelpService::showContents(QWidget *owner)
{
    show(owner, contentsPage());
}

void QtHelpService::showContext(QWidget *owner, int context)
{
    show(owner, contextPage(context));
}

void QtHelpService::quit(QWidget *owner)
{
    // The owner is whichever window asked last: if A opens the manual and B then asks for a page,
    // a quit from A leaves it open and one from B closes it.
    if (m_window && m_window->frame && m_window->owner == owner)
        m_window->frame->close();
}

void QtHelpService::show(QWidget *owner, const QUrl &page)
{
    if (!m_window)
        m_window = std::make_unique<Window>();
    // Null on the first request and again after the user has closed the manual, since the frame is
    // deleted on closing.
    if (!m_window->frame) {
        // Not a child of the owner: the manual stays readable when the owner is minimised.
        auto *frame = new QMainWindow;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWindowTitle(AppTitle() + QStringLiteral(" Help"));
        frame->setObjectName(QStringLiteral("helpWindow"));
        // Not the owner's child, so it does not take the program's icon from it by itself.
        if (owner)
            frame->setWindowIcon(owner->window()->windowIcon());
        auto *browser = new QTextBrowser(frame);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setOpenExternalLinks(false);
        frame->setCentralWidget(browser);
        QToolBar *bar = frame->addToolBar(QStringLiteral("Navigation"));
        bar->setMovable(false);
        QAction *contents = bar->addAction(QStringLiteral("&Contents"));
        QAction *back = bar->addAction(QStringLiteral("&Back"));
        QAction *forward = bar->addAction(QStringLiteral("&Forward"));
        back->setEnabled(false);
        forward->setEnabled(false);
        // With the browser as context object the connection ends when the browser does, so the
        // captured pointer is not used after that.
        QObject::connect(contents, &QAction::triggered, browser, [browser] { browser->setSource(contentsPage()); });
        QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
        QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
        // The browser reports its history through these signals; the two actions start disabled
        // because a new browser has nowhere to go back or forward to.
        QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        // Escape puts the manual away, as it does a dialog.
        auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
        QObject::connect(close, &QShortcut::activated, frame, &QWidget::close);
        frame->resize(560, 520);
        m_window->frame = frame;
        m_window->browser = browser;
    }
    // Set on every request, not just when the frame is built, so that quit follows the latest
    // caller.
    m_window->owner = owner;
    m_window->browser->setSource(page);
    m_window->frame->show();
    m_window->frame->raise();
    m_window->frame->activateWindow();
}

HelpService &Help()
{
    // Built at first use and destroyed at program exit, which can come after the application
    // object has gone; the destructor allows for that.
    static QtHelpService service;
    return service;
}

void ShowHelpContents(QWidget *owner)
{
    Help().showContents(owner);
}

void ShowHelpContext(QWidget *owner, int context)
{
    Help().showContext(owner, context);
}

void QuitHelp(QWidget *owner)
{
    Help().quit(owner);
}
