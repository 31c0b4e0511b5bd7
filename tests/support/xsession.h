#pragma once

#include <QString>
#include <QStringList>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <sys/types.h>

// A private X server (Xvfb) for this test process, with the openbox window manager or without
// a window manager; DISPLAY names it while the session lasts.
class XSession
{
public:
    explicit XSession(bool windowManager);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Kills the X server, as the end of a desktop session takes it away under its clients.
    void killServer();

private:
    bool startServer();
    bool startWindowManager();

    pid_t m_server = -1;
    pid_t m_manager = -1;
    QString m_display;
    QString m_error;
};

// True when this process's X server has a window manager (RINGWELL_TEST_WM=openbox).
bool WindowManagerRunning();

// What the X server knows of a shown window, through the application's own connection.
QStringList WindowAtoms(const QWidget *window, const char *property);
bool Viewable(const QWidget *window);
// Asks the window manager to minimise the window, as its title bar's button does.
void RequestMinimise(const QWidget *window);
// True when the X server sends the keyboard's keys to the window.
bool HasInputFocus(const QWidget *window);
// Presses and releases a key on the X server's keyboard, as a person would (XTEST): the key goes
// to whichever window has the input focus. keysym: X's name of the key, 0xff1b for Escape.
bool PressKey(quint32 keysym);

// The window manager's frame around the window (none on a bare server, or before it framed it).
QMargins FrameExtents(const QWidget *window);
// What the screen shows of that frame above the window: its title bar; null without one.
QImage TitleBar(const QWidget *window);
