#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "mainwin/frmnotify.h"

class DesktopNotifier;
class InboxWatcher;
class TrayWatch;
class QMenu;
class QSystemTrayIcon;

// The running program's alerts and polling, from the load of the main window to the end: the
// sound and the pop-up frmNotify for new phone messages, the desktop's notification and the
// tray icon beside them, the poll tick of Timer1, and the watch on the inbox that fetches as
// soon as mail arrives, once no dialog is open (the poll tick stays as the fallback); a watch
// that stops is set up again by itself.
class Notifications : public QObject
{
public:
    // How often a change that came while a dialog was open looks whether it has closed.
    static constexpr int ModalRecheckMs = 200;

    // mainWindow: the window "Go To Ringwell" brings forward. checkInbox: a poll's fetch with
    // the receipt check after it. watchChanged: whether alerts
    // come as mail arrives has changed (InboxWatcher's Live and Down).
    Notifications(QWidget *mainWindow, std::function<void()> checkInbox, std::function<void()> watchChanged = {});
    ~Notifications() override;

    // Sounds the alert and shows the pop-up for the unread phone messages of the inbox.
    void NotifyNewMessages();
    // A tick of Timer1: every PollMinutes ticks a poll; a tick that comes while an alert or a
    // poll is under way is handled once it has finished.
    void PollTick();
    // Shows or takes away the tray icon and starts or stops watching the inbox, as their
    // switches are set now. A tray that the desktop offers later gets the icon then.
    void ApplySwitches();
    // The pending and unread counts, for the tray icon's tool tip; the icon itself has a mark
    // while messages are unread.
    void ShowCounts(int total, int unread);
    // Shows the main window in front, restored when it was minimised, and puts the alerts away.
    void GoToRingwell();

    // The pop-up while it is open.
    frmNotify *Popup() const { return m_popup; }
    QSystemTrayIcon *TrayIcon() const { return m_tray.get(); }
    InboxWatcher &Watcher() const { return *m_watcher; }
    // Ticks since the last poll, as the poll tick counts them; 0 before the first tick.
    int PollCount() const { return m_pollCount; }

private:
    void ShowPopup(const QString &text);
    void ApplyTraySwitch();
    void ShowMainWindow();
    void CheckInbox();
    void InboxChanged();
    bool Busy() const { return m_alerting || m_checking; }
    void RunWaiting();

    QPointer<QWidget> m_main;
    std::function<void()> m_checkInbox;
    QPointer<frmNotify> m_popup;
    std::unique_ptr<DesktopNotifier> m_desktop;
    std::unique_ptr<QMenu> m_trayMenu;  // before the icon that shows it
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<TrayWatch> m_trayWatch;
    bool m_trayMarked = false;  // the icon shows the unread mark
    std::unique_ptr<InboxWatcher> m_watcher;
    QTimer m_afterModal;
    int m_pollCount = 0;
    bool m_alerting = false;
    bool m_checking = false;
    bool m_tickWaiting = false;
    bool m_changeWaiting = false;
};
