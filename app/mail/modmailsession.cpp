// The mail session: signing on at start-up, signing off at the end, and forcing delivery
// before a fetch the user asks for.
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>

#include <optional>

#include "mail/mailsession.h"
#include "mail/mapi/mailerror.h"
#include "mail/modmail.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

MailSession &MailSession::shared()
{
    // Never destroyed: at exit it would sign off from a session table that may be gone already.
    static MailSession *const session = new MailSession;
    return *session;
}

bool LogonMail()
{
    MapiSession &session = MailSession::shared().MAPISession1;
    // Each step runs whatever the one before it did; the last failure decides the outcome.
    std::optional<AppError> failure;
    const auto step = [&failure](const auto &run) {
        try {
            run();
        } catch (const AppError &error) {
            failure = error;
        }
    };
    step([&] { session.SetLogonUI(true); });
    step([&] { session.SetDownLoadMail(Settings::shared().ForceDelivery()); });
    step([&] { session.SetNewSession(Settings::shared().NewSession()); });
    step([&] { session.SignOn(); });

    if (failure && failure->number() == MailErrorNumber::UserAbort)
        return false;
    if (!failure) {
        MailSession::shared().MAPIMessages1.SetSessionID(session.SessionID());
        MailSession::shared().MAPIMessages2.SetSessionID(session.SessionID());
        return true;
    }
    MsgBox(QStringLiteral("Error Logging Into Mail.") + failure->description(),
           MsgBoxStyle::Exclamation | MsgBoxStyle::OkOnly, QStringLiteral("Mail Error"));
    return false;
}

bool SignOffMail()
{
    try {
        MailSession::shared().MAPISession1.SignOff();
        return true;
    } catch (const AppError &) {
        return false;
    }
}

void ForceDelivery(std::uintptr_t uiParent)
{
    bool force = false;
    try {
        force = Settings::shared().ForceDelivery();
    } catch (const SettingsError &) {
        // A stored value that is no Boolean is not "on"; the fetch goes ahead as usual.
    }
    if (!force)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    std::uint32_t session = 0;
    if (MAPILogon(uiParent, QString(), QString(), MapiFlag::LogonUI | MapiFlag::ForceDownload, 0, &session)
        == MapiStatus::Success)
        MAPILogoff(session, 0, 0, 0);
}

QString SignedOnName()
{
    try {
        const std::shared_ptr<MailBackend> backend = SessionBackend(MailSession::shared().MAPISession1.SessionID());
        if (!backend)
            return {};
        const AddressEntry self = backend->self();
        return self.displayName.isEmpty() ? self.name : self.displayName;
    } catch (const AppError &) {
        return {};
    }
}
