#include "mail/mapi/mailbackend.h"

#include <mutex>

#include "mail/imap/imapbackend.h"
#include "mail/postoffice/postofficebackend.h"

// The mail systems the program can sign on to, by the Kind= of a profile.
void RegisterBuiltInBackends()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBackendKind(QStringLiteral("postoffice"), BackendKind{false, &PostOfficeBackend::open});
        RegisterBackendKind(QStringLiteral("imap"), BackendKind{true, &ImapBackend::open});
    });
}
