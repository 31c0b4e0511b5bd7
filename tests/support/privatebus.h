#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session D-Bus of the test's own: a dbus-daemon that activates no service, listening in a
// temporary folder, named in DBUS_SESSION_BUS_ADDRESS so that the program's session bus is
// this one. Made before anything in the process uses the session bus; stopped at the end.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    bool isValid() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
