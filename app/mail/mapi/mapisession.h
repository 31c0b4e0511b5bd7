#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/secretmemory.h"

class MailBackend;

// Flags and results of MAPILogon and MAPILogoff.
namespace MapiFlag {
constexpr unsigned long LogonUI = 0x1;
constexpr unsigned long NewSession = 0x2;
constexpr unsigned long ForceDownload = 0x1000;
}
namespace MapiStatus {
constexpr unsigned long Success = 0;
constexpr unsigned long UserAbort = 1;
constexpr unsigned long Failure = 2;
constexpr unsigned long LoginFailure = 3;
constexpr unsigned long InvalidSession = 19;
}

// The mail session: logon options, sign-on, sign-off and the session handle that the message
// sets work on. Every failure throws MailError.
class MapiSession
{
public:
    MapiSession() = default;
    ~MapiSession();
    MapiSession(const MapiSession &) = delete;
    MapiSession &operator=(const MapiSession &) = delete;

    bool LogonUI() const { return m_logonUI; }
    void SetLogonUI(bool value) { m_logonUI = value; }
    bool DownLoadMail() const { return m_downLoadMail; }
    void SetDownLoadMail(bool value) { m_downLoadMail = value; }
    bool NewSession() const { return m_newSession; }
    void SetNewSession(bool value) { m_newSession = value; }
    // The profile to sign on with; empty for the default profile.
    QString UserName() const { return m_userName; }
    void SetUserName(const QString &value) { m_userName = value; }
    // Kept in secret memory from here on; the caller wipes its own copy.
    void SetPassword(QStringView value) { m_password = SecretBytes::FromText(value); }

    void SignOn();
    void SignOff();
    std::uint32_t SessionID() const { return m_sessionID; }

private:
    bool m_logonUI = true;
    bool m_downLoadMail = true;
    bool m_newSession = false;
    QString m_userName;
    SecretBytes m_password;
    std::uint32_t m_sessionID = 0;
};

// The mail system's logon and logoff functions; they give one of MapiStatus.
unsigned long MAPILogon(std::uintptr_t uiParam, const QString &profileName, const QString &password,
                        unsigned long flags, unsigned long reserved, std::uint32_t *session);
unsigned long MAPILogoff(std::uint32_t session, std::uintptr_t uiParam, unsigned long flags,
                         unsigned long reserved);

// The mail system behind a session handle; throws MailError when no session has that handle.
std::shared_ptr<MailBackend> SessionBackend(std::uint32_t session);
