/*
 * Keeps the table of open mail sessions and signs on and off through it. MapiSession and MAPILogon
 * both fill in a LogonRequest for OpenSession, which finds the profile and a password, opens the
 * backend and files it under a new handle. Other code passes that handle to SessionBackend to
 * reach the backend. Erasing the entry ends the session, though the backend itself lives on while
 * a caller still shares it.
 */
#include "mail/mapi/mapisession.h"

#include <QSet>

#include <map>
#include <optional>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailerror.h"
#include "mail/mapi/mailprompts.h"
#include "mail/mapi/profiles.h"
#include "mail/mapi/workerbackend.h"
#include "platform/secretstore.h"

namespace {

struct SignedOn {
    std::shared_ptr<MailBackend> backend;
    QString profile;
    SecretBytes password;  // in memory only, for another session of the same profile
};

// Handles count up from 0x5201 and are not handed out again after a session closes. 0 stands for
// not signed on.
struct Sessions {
    std::map<std::uint32_t, SignedOn> open;
    std::uint32_t next = 0x5201;
};

Sessions &sessions()
{
    // Never destroyed: each session ends its worker thread, which cannot be waited for once
    // the program is ending.
    static Sessions *const all = new Sessions;
    return *all;
}

// The password a session already open on the profile signed on with: a second, short
// session (a forced delivery) opens without asking again.
const SecretBytes *PasswordOfOpenSession(const QString &profile)
{
    // Sessions without a password are passed over. The pointer leads into the table and holds only
    // while that session stays open, so the caller copies the password.
    for (const auto &[handle, session] : sessions().open) {
        if (!session.password.isEmpty() && session.profile.compare(profile, Qt::CaseInsensitive) == 0)
            return &session.password;
    }
    return nullptr;
}

// A password the user typed or the secret store gave goes into secret memory at once.
SecretBytes Secret(QString &password)
{
    SecretBytes secret = SecretBytes::FromText(password);
    Wipe(password);
    return secret;
}

// Names match without regard to case. The result points into the list given and is lost when that
// list is replaced.
const MailProfile *FindProfile(const QList<MailProfile> &profiles, const QString &name)
{
    for (const MailProfile &profile : profiles) {
        if (profile.name.compare(name, Qt::CaseInsensitive) == 0)
            return &profile;
    }
    return nullptr;
}

// An unknown profile or kind counts as needing no password; OpenSession reports those cases
// itself.
bool NeedsPassword(const QList<MailProfile> &profiles, const QString &name)
{
    const MailProfile *profile = FindProfile(profiles, name);
    const BackendKind *kind = profile ? FindBackendKind(profile->kind) : nullptr;
    return kind && kind->needsPassword;
}

struct LogonRequest {
    QString profile;
    SecretBytes password;
    bool ui = true;
    bool newSession = false;
    bool download = false;
};

// Opens the mail system of a profile, asking the user through the logon dialog when allowed
// and needed; gives the new session handle.
std::uint32_t OpenSession(const LogonRequest &request)
{
    RegisterBuiltInBackends();
    EnsureDefaultProfile();
    QList<MailProfile> profiles = LoadProfiles();
    LogonChoice choice{request.profile.isEmpty() ? DefaultProfileName() : request.profile, {}, {}};
    SecretBytes password = request.password;
    bool asked = false;
    // Returns only with a fresh answer in choice and password; otherwise it throws, as a failed
    // logon when no dialog is allowed or as a user abort on cancel. An empty problem then still
    // gives a readable error, since MailError fills in the text.
    const auto ask = [&](const QString &problem) {
        if (!request.ui)
            throw MailError(MailErrorNumber::LoginFailure, problem);
        auto answer = MailPromptsService().logon(profiles, choice.profile, NeedsPassword(profiles, choice.profile), problem);
        if (!answer)
            throw MailError(MailErrorNumber::UserAbort, QStringLiteral("The user cancelled the logon"));
        // The password is taken and wiped before the answer is moved, so choice does not carry a
        // readable copy of it.
        password = Secret(answer->password);
        choice = std::move(*answer);
        asked = true;
    };

    if (request.ui && request.newSession)
        ask({});
    std::unique_ptr<MailBackend> backend;
    MailProfile opened;
    QSet<QString> triedStore;  // each kept password is tried once
    // Each failed round passes through ask, so without a dialog the first failure ends the loop by
    // throwing, and with one the user can go on correcting until a backend opens or the dialog is
    // cancelled.
    while (!backend) {
        const MailProfile *found = FindProfile(profiles, choice.profile);
        if (!found) {
            ask(profiles.isEmpty() ? QStringLiteral("There is no mail profile")
                                   : QStringLiteral("There is no mail profile named \"%1\"").arg(choice.profile));
            continue;
        }
        // A copy, because profiles may be loaded anew below, which would leave found pointing at
        // nothing.
        MailProfile profile = *found;
        const BackendKind *kind = FindBackendKind(profile.kind);
        if (!kind) {
            ask(QStringLiteral("The mail profile \"%1\" is of an unknown kind \"%2\"").arg(profile.name, profile.kind));
            continue;
        }
        bool kept = false;
        if (kind->needsPassword && password.isEmpty()) {
            const QString name = PasswordSecretName(profile.name);
            // An open session's password is preferred to the stored one, and either is tried once
            // per profile. If it fails and the user then leaves the password blank, the name is
            // already in triedStore, so the dialog comes back instead of the same password being
            // tried again.
            const SecretBytes *open = triedStore.contains(name) ? nullptr : PasswordOfOpenSession(profile.name);
            std::optional<QString> stored;
            if (!open && !triedStore.contains(name))
                stored = SecretStoreService().read(name);
            triedStore.insert(name);
            if (!open && !stored) {
                ask(asked ? QStringLiteral("The mail profile \"%1\" needs a password").arg(profile.name) : QString());
                continue;
            }
            password = open ? *open : Secret(*stored);
            kept = true;
        }
        if (!choice.displayName.isEmpty()
            && choice.displayName != profile.value(QStringLiteral("DisplayName"))) {
            // The copy gets the new name for this opening, the saved value serves later ones, and
            // the reload lets a repeated dialog show it.
            profile.values.insert(QStringLiteral("displayname"), choice.displayName);
            SaveProfileValue(profile.name, QStringLiteral("DisplayName"), choice.displayName);
            profiles = LoadProfiles();
        }
        try {
            backend = OpenOnWorker(*kind, profile, password);
            opened = profile;
        } catch (const MailError &error) {
            if (kept)
                password.clear();  // the kept password no longer opens it: ask for another
            ask(error.description());
            continue;
        }
        // Only a password typed in the dialog that has just opened the profile changes the secret
        // store. One passed in by the caller or found by the program leaves the store as it is.
        if (kind->needsPassword && asked && !kept) {
            if (choice.rememberPassword) {
                QString text = QString::fromUtf8(password.view());
                SecretStoreService().write(PasswordSecretName(profile.name), text);
                Wipe(text);
            } else {
                SecretStoreService().remove(PasswordSecretName(profile.name));
            }
        }
    }
    // Done before the session is filed: if the delivery throws, no handle exists and the backend
    // goes with this function.
    if (request.download)
        backend->downloadMail();
    Sessions &all = sessions();
    const std::uint32_t handle = all.next++;
    all.open.emplace(handle, SignedOn{std::move(backend), opened.name, std::move(password)});
    return handle;
}

void CloseSession(std::uint32_t handle)
{
    if (sessions().open.erase(handle) == 0)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The session is not signed on"));
}

} // namespace

MapiSession::~MapiSession()
{
    // Erasing a handle that MAPILogoff has already closed does nothing, so the destructor does not
    // throw for it as SignOff would.
    if (m_sessionID != 0)
        sessions().open.erase(m_sessionID);
}

void MapiSession::SignOn()
{
    if (m_sessionID != 0 && !m_newSession)
        return;  // already signed on: the session is shared
    LogonRequest request;
    request.profile = m_userName;
    request.password = m_password;
    request.ui = m_logonUI;
    request.newSession = m_newSession;
    request.download = m_downLoadMail;
    // The new session opens before the old one is dropped, so a failed or cancelled logon leaves
    // the old one in use.
    const std::uint32_t handle = OpenSession(request);
    if (m_sessionID != 0)
        sessions().open.erase(m_sessionID);
    m_sessionID = handle;
}

void MapiSession::SignOff()
{
    const std::uint32_t handle = m_sessionID;
    // Cleared first, so the object counts as signed off even when CloseSession throws because the
    // handle was not open.
    m_sessionID = 0;
    CloseSession(handle);
}

unsigned long MAPILogon(std::uintptr_t, const QString &profileName, const QString &password,
                        unsigned long flags, unsigned long, std::uint32_t *session)
{
    if (!session)
        return MapiStatus::Failure;
    *session = 0;
    LogonRequest request;
    request.profile = profileName;
    request.password = SecretBytes::FromText(password);
    request.ui = flags & MapiFlag::LogonUI;
    request.newSession = flags & MapiFlag::NewSession;
    request.download = flags & MapiFlag::ForceDownload;
    // Mail errors become status codes here, and *session stays 0 for them. Errors of other types
    // pass through to the caller.
    try {
        *session = OpenSession(request);
        return MapiStatus::Success;
    } catch (const MailError &error) {
        if (error.number() == MailErrorNumber::UserAbort)
            return MapiStatus::UserAbort;
        return error.number() == MailErrorNumber::LoginFailure ? MapiStatus::LoginFailure : MapiStatus::Failure;
    }
}

unsigned long MAPILogoff(std::uint32_t session, std::uintptr_t, unsigned long, unsigned long)
{
    return sessions().open.erase(session) == 0 ? MapiStatus::InvalidSession : MapiStatus::Success;
}

std::shared_ptr<MailBackend> SessionBackend(std::uint32_t session)
{
    const auto found = sessions().open.find(session);
    if (session == 0 || found == sessions().open.end())
        throw MailError(MailErrorNumber::Failure, QStringLiteral("Not signed on to the mail system"));
    // The caller gets a share of its own, which keeps the backend alive if the session is closed
    // during the call.
    return found->second.backend;
}
