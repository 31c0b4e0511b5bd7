#pragma once

#include <memory>

class QUrl;
class QWidget;

// Help context numbers that other windows ask for.
namespace HelpContext {
constexpr int Preferences = 20;
}

// The program's manual, shown in a help window of its own. One help window serves the whole
// program; the window that opened it can close it again.
class HelpService
{
public:
    virtual ~HelpService() = default;
    virtual void showContents(QWidget *owner) = 0;
    virtual void showContext(QWidget *owner, int context) = 0;
    // Closes the manual if this window opened it.
    virtual void quit(QWidget *owner) = 0;
};

// The manual in the program's resources, shown in a text browser.
class QtHelpService : public HelpService
{
public:
    QtHelpService();
    ~QtHelpService() override;
    void showContents(QWidget *owner) override;
    void showContext(QWidget *owner, int context) override;
    void quit(QWidget *owner) override;

    // The page the manual opens on, and the page of a context number (the contents page when
    // the number names none).
    static QUrl contentsPage();
    static QUrl contextPage(int context);

private:
    void show(QWidget *owner, const QUrl &page);
    struct Window;
    std::unique_ptr<Window> m_window;
};

HelpService &Help();

void ShowHelpContents(QWidget *owner);
void ShowHelpContext(QWidget *owner, int context);
void QuitHelp(QWidget *owner);
