#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QDBusServiceWatcher;

// The desktop's tray for the program's icon: whether there is one now, and a signal when one
// comes later (a panel that starts after the program, or starts again). A tray is either a
// StatusNotifierItem watcher with its host on the session bus (KDE, most panels, GNOME's
// extensions) or an X11 system tray (the XEmbed trays of the lighter panels).
//
// The toolkit looks once a process whether the session bus has a tray; asked before one is
// there, it never uses the bus's tray. So nothing asks it before Available() is true.
class TrayWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit TrayWatch(QObject *parent = nullptr);
    ~TrayWatch() override;

    bool Available() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void Appeared();

private Q_SLOTS:
    void tellLater();

private:
    bool statusNotifierHost() const;
    bool systemTray() const;
    void watchSystemTray();

    QDBusServiceWatcher *m_bus = nullptr;
    bool m_filtering = false;
    quint32 m_trayAtom = 0;     // the X11 tray's selection, _NET_SYSTEM_TRAY_S0
    quint32 m_managerAtom = 0;  // what a new owner of a selection tells the screen
};
