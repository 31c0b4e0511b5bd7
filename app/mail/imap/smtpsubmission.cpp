/*
 * Sends mail through libcurl over one easy handle, made at the first submit and kept for later
 * ones. A submit checks host and recipients, points the handle at locals of the call and runs the
 * transfer, during which libcurl calls back for message bytes, with the server's replies and to
 * ask whether the user has given up. Afterwards those pointers are taken out, and a failure
 * becomes a MailError chosen by libcurl's code and the last reply.
 */
#include "mail/imap/smtpsubmission.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>

#include "mail/mapi/mailworker.h"

namespace {

struct Upload {
    const QByteArray *data;
    qsizetype sent = 0;
};

// libcurl calls this for one piece after another: sent moves on by what was copied, and 0 means
// the message has ended. With 100 bytes of data and room for 64, the calls give 64, 36 and then 0.
size_t ReadUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t room = size * count;
    const auto left = static_cast<size_t>(upload->data->size() - upload->sent);
    const size_t chunk = qMin(room, left);
    memcpy(buffer, upload->data->constData() + upload->sent, chunk);
    upload->sent += static_cast<qsizetype>(chunk);
    return chunk;
}

// Keeps the server's last reply line, for the words of an error. Only what the server sent
// is looked at: the client's own lines carry the credentials.
int StopWhenCancelled(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A value other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which submit reports
    // as a cancelled wait.
    return MailCallCancelled() ? 1 : 0;
}

int WatchServer(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Each reply line that is not blank replaces the one before. data has no closing NUL, hence
    // the copy by size.
    if (type == CURLINFO_HEADER_IN) {
        QByteArray line(data, static_cast<qsizetype>(size));
        line = line.trimmed();
        if (!line.isEmpty())
            *static_cast<QByteArray *>(user) = line;
    }
    return 0;
}

void EnsureCurl()
{
    // curl_global_init must have run before the first easy handle is made, and several threads may
    // construct a SmtpSubmission at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Debian's system trust store; the profile's own anchor is added to it, not put in its place.
constexpr char SystemCertificates[] = "/etc/ssl/certs";

} // namespace

bool IsPlainHostName(const QString &host)
{
    // Each part between dots must begin and end with a letter or digit: mail-1.example.org passes,
    // -mail.example.org does not. A slash or an @, which would shift the parts of the URL, fits
    // neither pattern. \z is used because $ would also match before a final line break.
    static const QRegularExpression name(QStringLiteral("\\A(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.?)+\\z"));
    static const QRegularExpression ipv6(QStringLiteral("\\A\\[[0-9A-Fa-f:.]+\\]\\z"));
    return host.size() <= 253 && (name.match(host).hasMatch() || ipv6.match(host).hasMatch());
}

QByteArray WithCrLf(const QByteArray &message)
{
    // Only an LF without a CR before it gets one, so "a\nb\r\n" becomes "a\r\nb\r\n" and a second
    // pass changes nothing.
    QByteArray result;
    result.reserve(message.size() + message.count('\n') + 2);
    char previous = '\0';
    for (const char c : message) {
        if (c == '\n' && previous != '\r')
            result.append('\r');
        result.append(c);
        previous = c;
    }
    return result;
}

SmtpSubmission::SmtpSubmission(ServerEndpoint endpoint, std::shared_ptr<const ServerSignOn> signOn)
    : m_endpoint(std::move(endpoint))
    , m_signOn(std::move(signOn))
{
    EnsureCurl();
}

SmtpSubmission::~SmtpSubmission()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void SmtpSubmission::submit(const QString &from, const QStringList &recipients, const QByteArray &message,
                            QDeadlineTimer deadline)
{
    const QString server = QStringLiteral("%1:%2").arg(m_endpoint.host).arg(m_endpoint.port);
    if (!IsPlainHostName(m_endpoint.host))
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("\"%1\" is not a host name the mail profile can use (SmtpHost=)").arg(m_endpoint.host));
    if (recipients.isEmpty())
        throw MailError(MailErrorNumber::UnknownRecipient, QStringLiteral("The message has no recipients"));
    // Options stay set on a handle between transfers, so those below are set anew for each
    // message, while the open connection can be used again.
    if (!m_curl)
        m_curl = curl_easy_init();
    if (!m_curl)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The mail library cannot start"));
    CURL *curl = m_curl;

    const bool implicit = m_endpoint.security == ServerEndpoint::ImplicitTls;
    const QByteArray url = (implicit ? "smtps://" : "smtp://") + m_endpoint.host.toUtf8() + ':'
        + QByteArray::number(m_endpoint.port);
    const QByteArray user = m_signOn->user.toUtf8();
    const QByteArray sender = '<' + from.toUtf8() + '>';
    const QByteArray caFile = m_endpoint.caFile.toLocal8Bit();
    const QByteArray text = WithCrLf(message);
    // curl_slist_append copies each string, so the temporaries may go, but the handle keeps only
    // the list's address: the list must last until the transfer is over.
    curl_slist *to = nullptr;
    for (const QString &recipient : recipients)
        to = curl_slist_append(to, ('<' + recipient.toUtf8() + '>').constData());

    char error[CURL_ERROR_SIZE] = {};
    QByteArray lastReply;
    Upload upload{&text};
    // A deadline already passed gives 0, and libcurl reads a CURLOPT_TIMEOUT_MS of 0 as no limit,
    // so at least 1 ms is asked for.
    const long timeout = static_cast<long>(qMax<qint64>(1, deadline.remainingTime()));

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CAPATH, SystemCertificates);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_signOn->password.data());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, to);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // The length is that of the converted text, which ReadUpload hands out; message can be shorter
    // by the CRs added.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &WatchServer);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastReply);
    // A send the user stopped waiting for ends at the next progress call.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenCancelled);

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(to);
    // Nothing of this message may outlive the call inside the handle.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    if (result == CURLE_OK)
        return;

    // libcurl does not fill the buffer for every failure; if it is still empty, the general text
    // for the code stands in.
    const QString why = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(result));
    const QString words = lastReply.isEmpty() ? why : QStringLiteral("%1 (%2)").arg(why, Printable(lastReply));
    switch (result) {
    case CURLE_LOGIN_DENIED:
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 refused the sign-on of %2: %3").arg(server, m_signOn->user, words));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The mail server %1 was refused: its certificate is not trusted (%2)").arg(server, words));
    case CURLE_ABORTED_BY_CALLBACK:
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The wait for the mail server %1 was cancelled").arg(server));
    case CURLE_OPERATION_TIMEDOUT:
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The mail server %1 did not answer within the time allowed").arg(server));
    default:
        break;
    }
    // Both tests are needed: a "550" can answer other commands too, and libcurl's own text names
    // RCPT when that command failed. A 450, a refusal only for now, goes on to the general failure
    // below.
    if (lastReply.startsWith("55") && why.contains(QLatin1String("RCPT")))
        throw MailError(MailErrorNumber::UnknownRecipient,
                        QStringLiteral("The mail server %1 refused a recipient: %2").arg(server, Printable(lastReply)));
    throw MailError(MailErrorNumber::Failure, QStringLiteral("The mail server %1 did not take the message: %2").arg(server, words));
}
