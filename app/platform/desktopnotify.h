#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The desktop's notifications: the freedesktop.org notification service on the session bus.
// Where the desktop has none, or there is no session bus, nothing is shown and nothing waits.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static const QString Service;  // org.freedesktop.Notifications
    static const QString Path;
    static const QString Interface;

    explicit DesktopNotifier(QObject *parent = nullptr);

    // Shows a notification in place of the one shown before while that one is still up. The
    // call does not wait for the desktop.
    void notify(const QString &summary, const QString &body);
    // Takes the notification shown last off the desktop.
    void withdraw();

Q_SIGNALS:
    // The user clicked the notification.
    void clicked();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Text {
        QString summary;
        QString body;
    };
    void send(const Text &text);

    bool m_connected = false;
    uint m_id = 0;           // the notification shown last, 0 for none
    bool m_waiting = false;  // for the desktop to give the id of the one sent
    bool m_withdrawn = false;  // the one sent, while waiting for its id
    std::optional<Text> m_next;
};
