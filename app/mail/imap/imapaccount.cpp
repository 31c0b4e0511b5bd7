/*
 * Turns the text settings of a mail profile into the account that the IMAP and SMTP connections
 * work from. FromProfile reads the account's own settings itself and has EndpointOf build each
 * server's endpoint, with PortOf for the port. The IMAP endpoint has to be built first, because
 * its host is the default for the SMTP one. A value that fails a check ends in BadProfile, so the
 * caller gets either a filled account or a MailError that names the profile and the setting.
 */
#include "mail/imap/imapaccount.h"

#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailerror.h"
#include "mail/mapi/profiles.h"

namespace {

// Does not return, so the checks below need no value for the failed case. The text in why
// completes a sentence that starts with the profile's name.
[[noreturn]] void BadProfile(const MailProfile &profile, const QString &why)
{
    throw MailError(MailErrorNumber::LoginFailure, QStringLiteral("The mail profile \"%1\" %2").arg(profile.name, why));
}

quint16 PortOf(const MailProfile &profile, const QString &key, quint16 byDefault)
{
    const QString text = profile.value(key);
    if (text.isEmpty())
        return byDefault;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The range is checked on the wider type: 70000 parses as a uint, and the cast below would cut
    // it to 4464.
    if (!ok || port == 0 || port > 65535)
        BadProfile(profile, QStringLiteral("gives %1=%2, which is not a port number").arg(key, text));
    return static_cast<quint16>(port);
}

ServerEndpoint EndpointOf(const MailProfile &profile, const QString &prefix, const QString &host,
                          ServerEndpoint::Security security, quint16 tlsPort, quint16 startTlsPort)
{
    ServerEndpoint endpoint;
    endpoint.host = profile.value(prefix + QStringLiteral("Host"), host);
    if (endpoint.host.isEmpty())
        BadProfile(profile, QStringLiteral("names no server (%1Host=)").arg(prefix));
    if (!IsPlainHostName(endpoint.host))
        BadProfile(profile, QStringLiteral("gives %1Host=%2, which is not a host name").arg(prefix, endpoint.host));
    // Put into lower case, so "TLS" and "StartTls" are taken too. No word stands for a connection
    // without TLS.
    const QString word = profile.value(prefix + QStringLiteral("Security")).toLower();
    if (word == QLatin1String("tls"))
        endpoint.security = ServerEndpoint::ImplicitTls;
    else if (word == QLatin1String("starttls"))
        endpoint.security = ServerEndpoint::StartTls;
    else if (word.isEmpty())
        endpoint.security = security;
    else
        BadProfile(profile, QStringLiteral("gives %1Security=%2; use tls or starttls").arg(prefix, word));
    // Read after the security, which decides the default: ImapSecurity=starttls without ImapPort
    // gives 143, not 993.
    endpoint.port = PortOf(profile, prefix + QStringLiteral("Port"),
                           endpoint.security == ServerEndpoint::ImplicitTls ? tlsPort : startTlsPort);
    endpoint.caFile = profile.value(QStringLiteral("CaFile"));
    return endpoint;
}

} // namespace

ImapAccount ImapAccount::FromProfile(const MailProfile &profile)
{
    ImapAccount account;
    account.address = profile.value(QStringLiteral("Address"));
    if (!LooksLikeMailAddress(account.address))
        BadProfile(profile, QStringLiteral("names no mail address of its own (Address=)"));
    account.displayName = CleanDisplayName(profile.value(QStringLiteral("DisplayName"), AccountDisplayName()));
    account.user = profile.value(QStringLiteral("User"), account.address);
    account.imap = EndpointOf(profile, QStringLiteral("Imap"), QString(), ServerEndpoint::ImplicitTls, 993, 143);
    account.smtp = EndpointOf(profile, QStringLiteral("Smtp"), account.imap.host, ServerEndpoint::StartTls, 465, 587);
    account.addressBookPath = profile.value(QStringLiteral("AddressBook"));
    const QString timeout = profile.value(QStringLiteral("Timeout"));
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600)
            BadProfile(profile, QStringLiteral("gives Timeout=%1; use a number of seconds from 1 to 3600").arg(timeout));
        // The limit of 3600 seconds keeps the product at 3,600,000 or less, well within an int.
        account.timeoutMs = seconds * 1000;
    }
    return account;
}
