#include "mail/imap/imapbackend.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

#include "mail/imap/imapwatch.h"
#include "mail/imap/vcard.h"
#include "mail/mapi/mailerror.h"
#include "mail/mapi/mimemessage.h"
#include "mail/mapi/profiles.h"

namespace {

constexpr char HeaderFields[] = "BODY.PEEK[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)]";
constexpr qint64 LargestAddressBook = 16 * 1024 * 1024;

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
    const QString word = profile.value(prefix + QStringLiteral("Security")).toLower();
    if (word == QLatin1String("tls"))
        endpoint.security = ServerEndpoint::ImplicitTls;
    else if (word == QLatin1String("starttls"))
        endpoint.security = ServerEndpoint::StartTls;
    else if (word.isEmpty())
        endpoint.security = security;
    else
        BadProfile(profile, QStringLiteral("gives %1Security=%2; use tls or starttls").arg(prefix, word));
    endpoint.port = PortOf(profile, prefix + QStringLiteral("Port"),
                           endpoint.security == ServerEndpoint::ImplicitTls ? tlsPort : startTlsPort);
    endpoint.caFile = profile.value(QStringLiteral("CaFile"));
    return endpoint;
}

// UIDs and UIDVALIDITY are 32-bit numbers other than 0 (RFC 3501); a bigger one from a server
// could never name a message again.
bool IsImapNumber(quint64 number)
{
    return number > 0 && number <= 0xffffffffULL;
}

bool ClassMatches(const QByteArray &stored, const QByteArray &wanted)
{
    return wanted.isEmpty() || stored.compare(wanted, Qt::CaseInsensitive) == 0;
}

bool IsAscii(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "1:4,7,9:10" for the UIDs, which come sorted.
QByteArray UidSet(const QList<quint64> &uids)
{
    QByteArray set;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(uids[i]);
        if (j > i)
            set += ':' + QByteArray::number(uids[j]);
        i = j + 1;
    }
    return set;
}

// The items of an untagged "n FETCH (...)" response: a handful of name and value pairs.
struct FetchItems {
    quint64 uid = 0;
    const QList<ImapValue> *list = nullptr;

    const ImapValue *item(const char *name) const
    {
        for (qsizetype i = 0; i + 1 < list->size(); i += 2) {
            if ((*list)[i].text.compare(name, Qt::CaseInsensitive) == 0)
                return &(*list)[i + 1];
        }
        return nullptr;
    }
    const ImapValue *body() const
    {
        for (qsizetype i = 0; i + 1 < list->size(); i += 2) {
            if ((*list)[i].text.startsWith("BODY[") || (*list)[i].text.startsWith("body["))
                return &(*list)[i + 1];
        }
        return nullptr;
    }
};

std::optional<FetchItems> FetchOf(const ImapResponse &response)
{
    if (response.data.size() < 3 || response.data[2].kind != ImapValue::List || !response.data[1].isAtom("FETCH"))
        return std::nullopt;
    FetchItems fetched;
    fetched.list = &response.data[2].items;
    if (const ImapValue *uid = fetched.item("UID"))
        fetched.uid = uid->toNumber();
    // An unsolicited flag change says nothing about our messages; a UID out of range names none.
    if (!IsImapNumber(fetched.uid))
        return std::nullopt;
    return fetched;
}

bool HasFlag(const ImapValue *flags, const char *flag)
{
    if (!flags)
        return false;
    return std::any_of(flags->items.begin(), flags->items.end(),
                       [flag](const ImapValue &value) { return value.toBytes().compare(flag, Qt::CaseInsensitive) == 0; });
}

// "17-Jul-1996 02:44:25 -0700"
QDateTime InternalDate(const QByteArray &text)
{
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QList<QByteArray> parts = text.trimmed().split(' ');
    QList<QByteArray> words;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            words.append(part);
    }
    if (words.size() != 3)
        return {};
    const QList<QByteArray> date = words[0].split('-');
    const QList<QByteArray> time = words[1].split(':');
    if (date.size() != 3 || time.size() != 3 || words[2].size() != 5)
        return {};
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (date[1].compare(months[i], Qt::CaseInsensitive) == 0)
            month = i + 1;
    }
    const int sign = words[2][0] == '-' ? -1 : 1;
    bool ok = true;
    const int zone = words[2].mid(1, 2).toInt(&ok) * 3600 + words[2].mid(3, 2).toInt(&ok) * 60;
    const QDate day(date[2].toInt(), month, date[0].toInt());
    const QTime clock(time[0].toInt(), time[1].toInt(), time[2].toInt());
    if (!ok || !day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock, Qt::OffsetFromUTC, sign * zone);
}

// The Message-ID of a message's header block, raw.
QByteArray MessageIdOf(const QByteArray &message)
{
    for (const QByteArray &line : message.left(message.indexOf("\n\n") < 0 ? message.size() : message.indexOf("\n\n")).split('\n')) {
        if (line.size() > 11 && qstrnicmp(line.constData(), "Message-ID:", 11) == 0)
            return line.mid(11).trimmed();
    }
    return {};
}

// A flag the server gave that can go back into a command as it is: a system flag or a keyword.
bool IsFlagName(const QByteArray &flag)
{
    static const QRegularExpression name(QStringLiteral("\\A\\\\?[A-Za-z0-9$_.\\-]{1,100}\\z"));
    return name.match(QString::fromLatin1(flag)).hasMatch();
}

bool LooksLikeAddress(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at > 0 && at == text.lastIndexOf(QLatin1Char('@')) && at < text.size() - 1
        && CleanDisplayName(text) == text && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('<'))
        && !text.contains(QLatin1Char('>')) && !text.contains(QLatin1Char(','));
}

} // namespace

ImapAccount ImapAccount::FromProfile(const MailProfile &profile)
{
    ImapAccount account;
    account.address = profile.value(QStringLiteral("Address"));
    if (!LooksLikeAddress(account.address))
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
        account.timeoutMs = seconds * 1000;
    }
    return account;
}

ImapBackend::ImapBackend(ImapAccount account, const SecretBytes &password)
    : m_account(std::move(account))
    , m_signOn(std::make_shared<ServerSignOn>(ServerSignOn{m_account.user, password, std::nullopt}))
    , m_smtp(m_account.smtp, m_signOn)
{
    if (password.isEmpty())
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 needs the password of %2").arg(m_account.imap.host, m_account.user));
    connect(QDeadlineTimer(m_account.timeoutMs));
}

ImapBackend::~ImapBackend()
{
    if (m_imap)
        m_imap->close(QDeadlineTimer(qMin(m_account.timeoutMs, 3000)));
}

std::unique_ptr<MailBackend> ImapBackend::open(const MailProfile &profile, const SecretBytes &password)
{
    return std::make_unique<ImapBackend>(ImapAccount::FromProfile(profile), password);
}

std::unique_ptr<InboxWatch> ImapBackend::watchInbox(InboxWatchCalls calls)
{
    throwRefusal();
    // The server said what it offers when this session signed on.
    if (!m_offersIdle)
        return nullptr;
    return ImapIdleWatch::Start(m_account, m_signOn, std::move(calls));
}

void ImapBackend::throwRefusal()
{
    if (!m_signOn->refusal)
        return;
    if (m_imap) {
        m_imap->close(QDeadlineTimer(qMin(m_account.timeoutMs, 3000)));
        m_imap.reset();
    }
    throw *m_signOn->refusal;
}

AddressEntry ImapBackend::self() const
{
    return AddressEntry{m_account.address, m_account.displayName, m_account.address};
}

void ImapBackend::connect(QDeadlineTimer deadline)
{
    // Only a connection with the inbox selected is kept: a later command on one that got less
    // far would meet the server's refusal of a command out of place.
    if (m_imap) {
        m_imap->close(QDeadlineTimer(qMin(m_account.timeoutMs, 3000)));
        m_imap.reset();
    }
    auto imap = std::make_unique<ImapConnection>(m_account.imap);
    try {
        imap->open(*m_signOn, deadline);
        select(*imap, deadline);
    } catch (const MailError &) {
        imap->close(deadline);
        throw;
    }
    m_offersIdle = imap->hasCapability("IDLE");
    m_imap = std::move(imap);
}

void ImapBackend::select(ImapConnection &imap, QDeadlineTimer deadline)
{
    const ImapConnection::Result result = imap.expectOk("SELECT INBOX", deadline, QStringLiteral("The inbox cannot be opened"));
    quint64 validity = 0;
    for (const ImapResponse &response : result.untagged) {
        if (response.status == "OK" && response.code.size() >= 2 && response.code[0].isAtom("UIDVALIDITY"))
            validity = response.code[1].toNumber();
    }
    if (validity == 0)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The mail server gives the inbox no UIDVALIDITY"));
    // Identifiers are made of 32-bit numbers (RFC 3501): one beyond that names no message.
    if (!IsImapNumber(validity))
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The mail server gives the inbox a UIDVALIDITY (%1) that is not a 32-bit number").arg(validity));
    if (validity != m_uidValidity)
        m_cache.clear();  // every identifier of the old inbox is void
    m_uidValidity = validity;
}

void ImapBackend::withInbox(const std::function<void(QDeadlineTimer)> &work, bool repeatable)
{
    throwRefusal();
    const QDeadlineTimer deadline(m_account.timeoutMs);
    const bool reused = m_imap && m_imap->isOpen();
    const quint32 before = reused ? m_imap->commandCount() : 0;
    try {
        if (!reused)
            connect(deadline);
        work(deadline);
        return;
    } catch (const ImapConnectionLost &lost) {
        // Only a connection that died while idle is opened again at once: its first command
        // got no answer at all. Anything else is this operation's failure.
        if (!reused || !repeatable || !lost.unanswered() || m_imap->commandCount() != before + 1)
            throw;
    }
    connect(deadline);
    work(deadline);
}

QString ImapBackend::idOf(quint64 uid) const
{
    return QStringLiteral("%1.%2").arg(m_uidValidity).arg(uid);
}

quint64 ImapBackend::uidOf(const QString &id) const
{
    const qsizetype dot = id.indexOf(QLatin1Char('.'));
    bool validityOk = false;
    bool uidOk = false;
    const quint64 validity = id.left(dot).toULongLong(&validityOk);
    const quint64 uid = id.mid(dot + 1).toULongLong(&uidOk);
    if (dot < 0 || !validityOk || !uidOk || !IsImapNumber(uid))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("\"%1\" is not the identifier of a message on the mail server").arg(id));
    if (validity != m_uidValidity)
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The message %1 is no longer in the inbox: the server has renumbered it").arg(id));
    return uid;
}

void ImapBackend::downloadMail()
{
    withInbox([this](QDeadlineTimer deadline) {
        m_imap->expectOk("NOOP", deadline, QStringLiteral("The mail server does not answer"));
    }, true);
}

QList<MessageHeader> ImapBackend::fetch(const QString &messageClass)
{
    const QByteArray wanted = messageClass.trimmed().toUtf8();
    QList<MessageHeader> headers;
    withInbox([&](QDeadlineTimer deadline) {
        headers.clear();
        // NOOP first, so that the server counts mail delivered since the last command.
        m_imap->expectOk("NOOP", deadline, QStringLiteral("The mail server does not answer"));
        QByteArray search = IsAscii(wanted) ? "UID SEARCH UNDELETED" : "UID SEARCH CHARSET UTF-8 UNDELETED";
        QList<QByteArray> parts;
        if (!wanted.isEmpty()) {
            const auto quoted = ImapQuoted(wanted);
            if (quoted && IsAscii(wanted))
                parts = {search + " HEADER X-Message-Class " + *quoted};
            else
                parts = {search + " HEADER X-Message-Class ", wanted, ""};
        } else {
            parts = {search};
        }
        const ImapConnection::Result found = m_imap->expectOk(parts, deadline, QStringLiteral("The inbox cannot be searched"));
        QList<quint64> uids;
        for (const ImapResponse &response : found.untagged) {
            if (response.name() != "SEARCH")
                continue;
            for (qsizetype i = 1; i < response.data.size(); ++i) {
                // A UID out of range is left out, as a message that cannot be read would be.
                if (const quint64 uid = response.data[i].toNumber(); IsImapNumber(uid))
                    uids.append(uid);
            }
        }
        std::sort(uids.begin(), uids.end());
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());

        QList<quint64> known;
        QList<quint64> unknown;
        for (const quint64 uid : std::as_const(uids))
            (m_cache.contains(uid) ? known : unknown).append(uid);
        // Messages of this class that the search no longer finds are gone.
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (ClassMatches(it->messageClass, wanted) && !std::binary_search(uids.begin(), uids.end(), it.key()))
                it = m_cache.erase(it);
            else
                ++it;
        }

        if (!unknown.isEmpty()) {
            // An office's messages come from few senders: each From header is decoded once.
            QHash<QByteArray, MimeAddress> senders;
            const ImapConnection::Result fetched = m_imap->expectOk(
                "UID FETCH " + UidSet(unknown) + " (UID FLAGS INTERNALDATE " + HeaderFields + ")", deadline,
                QStringLiteral("The inbox's messages cannot be read"));
            for (const ImapResponse &response : fetched.untagged) {
                const auto items = FetchOf(response);
                const ImapValue *body = items ? items->body() : nullptr;
                if (!body || !std::binary_search(unknown.begin(), unknown.end(), items->uid))
                    continue;
                const QByteArray block = body->toBytes();
                const HeaderScan scan = ScanHeaders(block.constData(), block.size());
                Cached entry;
                entry.messageClass = scan.messageClass.trimmed();
                entry.header.id = idOf(items->uid);
                entry.header.subject = DecodeHeaderText(scan.subject);
                const QByteArray rawFrom = scan.from.trimmed();
                auto sender = senders.constFind(rawFrom);
                if (sender == senders.constEnd())
                    sender = senders.insert(rawFrom, DecodeMailbox(rawFrom));
                const MimeAddress &from = *sender;
                entry.header.originatorName = CleanDisplayName(from.displayName);
                entry.header.originatorAddress = from.address;
                entry.header.messageClass = QString::fromUtf8(entry.messageClass);
                if (const ImapValue *date = items->item("INTERNALDATE"))
                    entry.header.received = InternalDate(date->toBytes());
                entry.header.read = HasFlag(items->item("FLAGS"), "\\Seen");
                collect(entry.header);
                m_cache.insert(items->uid, entry);
            }
        }
        if (!known.isEmpty()) {
            const ImapConnection::Result flags = m_imap->expectOk(
                "UID FETCH " + UidSet(known) + " (UID FLAGS)", deadline, QStringLiteral("The inbox's messages cannot be read"));
            for (const ImapResponse &response : flags.untagged) {
                const auto items = FetchOf(response);
                if (!items || !items->item("FLAGS"))
                    continue;
                if (auto cached = m_cache.find(items->uid); cached != m_cache.end())
                    cached->header.read = HasFlag(items->item("FLAGS"), "\\Seen");
            }
        }
        for (const quint64 uid : std::as_const(uids)) {
            const auto cached = m_cache.constFind(uid);
            if (cached == m_cache.constEnd() || !ClassMatches(cached->messageClass, wanted))
                continue;
            headers.append(cached->header);
        }
    }, true);
    return headers;
}

void ImapBackend::collect(const MessageHeader &header)
{
    if (!LooksLikeAddress(header.originatorAddress))
        return;
    const QString key = header.originatorAddress.toLower();
    const QString name = header.originatorName.isEmpty() ? header.originatorAddress : header.originatorName;
    m_collected.insert(key, AddressEntry{header.originatorAddress, name, header.originatorAddress});
}

QString ImapBackend::readNoteText(const QString &id, bool markRead)
{
    QString text;
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        // BODY[] marks the message read as the server hands it over; BODY.PEEK[] leaves it.
        const QByteArray item = markRead ? "BODY[]" : "BODY.PEEK[]";
        const ImapConnection::Result result = m_imap->expectOk(
            "UID FETCH " + QByteArray::number(uid) + " (UID " + item + ")", deadline, QStringLiteral("The message cannot be read"));
        for (const ImapResponse &response : result.untagged) {
            const auto items = FetchOf(response);
            if (!items || items->uid != uid || !items->body())
                continue;
            text = NoteTextOf(items->body()->toBytes());
            if (auto cached = m_cache.find(uid); markRead && cached != m_cache.end())
                cached->header.read = true;
            return;
        }
        throw MailError(MailErrorNumber::InvalidMessage, QStringLiteral("The message %1 is no longer in the inbox").arg(id));
    }, true);
    return text;
}

void ImapBackend::send(const OutgoingMessage &message)
{
    throwRefusal();
    if (message.recipients.isEmpty())
        throw MailError(MailErrorNumber::UnknownRecipient, QStringLiteral("The message has no recipients"));
    MimeFields fields;
    fields.from = MimeAddress{m_account.displayName, m_account.address};
    QStringList addresses;
    for (const MailRecipient &recipient : message.recipients) {
        const AddressEntry entry = recipient.address.isEmpty()
            ? resolve(recipient.displayName)
            : AddressEntry{recipient.address, recipient.displayName, recipient.address};
        if (!LooksLikeAddress(entry.address))
            throw MailError(MailErrorNumber::UnknownRecipient, QStringLiteral("\"%1\" is not a mail address").arg(entry.address));
        fields.to.append(MimeAddress{entry.displayName, entry.address});
        if (!addresses.contains(entry.address, Qt::CaseInsensitive))
            addresses.append(entry.address);
    }
    fields.subject = message.subject;
    fields.noteText = message.noteText;
    fields.messageClass = message.messageClass;
    fields.date = QDateTime::currentDateTime();
    fields.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@')
        + m_account.address.section(QLatin1Char('@'), -1);
    m_smtp.submit(m_account.address, addresses, BuildMimeMessage(fields), QDeadlineTimer(m_account.timeoutMs));
}

QString ImapBackend::save(const QString &id, const OutgoingMessage &message)
{
    QString newId;
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        const QByteArray number = QByteArray::number(uid);
        const ImapConnection::Result stored = m_imap->expectOk(
            "UID FETCH " + number + " (UID FLAGS INTERNALDATE BODY.PEEK[])", deadline,
            QStringLiteral("The message cannot be read"));
        std::optional<FetchItems> items;
        for (const ImapResponse &response : stored.untagged) {
            items = FetchOf(response);
            if (items && items->uid == uid && items->body())
                break;
            items.reset();
        }
        if (!items || HasFlag(items->item("FLAGS"), "\\Deleted"))
            throw MailError(MailErrorNumber::InvalidMessage, QStringLiteral("The message %1 is no longer in the inbox").arg(id));

        const QByteArray text = WithCrLf(ReplaceSubjectAndNoteText(items->body()->toBytes(), message.subject, message.noteText));
        QByteArray flags;
        if (const ImapValue *list = items->item("FLAGS")) {
            for (const ImapValue &flag : list->items) {
                const QByteArray name = flag.toBytes();
                if (name.compare("\\Recent", Qt::CaseInsensitive) == 0 || name.compare("\\Deleted", Qt::CaseInsensitive) == 0
                    || !IsFlagName(name))
                    continue;
                flags += (flags.isEmpty() ? "" : " ") + name;
            }
        }
        QByteArray command = "APPEND INBOX (" + flags + ")";
        const ImapValue *date = items->item("INTERNALDATE");
        if (const auto quoted = date ? ImapQuoted(date->toBytes()) : std::nullopt)
            command += ' ' + *quoted;  // the new version keeps the time the message was received
        const ImapConnection::Result appended = m_imap->expectOk({command + ' ', text, ""}, deadline,
                                                                QStringLiteral("The changed message cannot be stored"));
        quint64 newUid = 0;
        if (appended.code.size() >= 3 && appended.code[0].isAtom("APPENDUID") && appended.code[1].toNumber() == m_uidValidity)
            newUid = appended.code[2].toNumber();
        if (!IsImapNumber(newUid))
            newUid = 0;

        m_imap->expectOk("UID STORE " + number + " +FLAGS.SILENT (\\Deleted)", deadline,
                         QStringLiteral("The old version of the message cannot be removed"));
        if (m_imap->hasCapability("UIDPLUS")) {
            m_imap->expectOk("UID EXPUNGE " + number, deadline, QStringLiteral("The old version of the message cannot be removed"));
        } else if (newUid == 0) {
            // Without UIDPLUS the old version stays, marked deleted and hidden from every
            // fetch: a plain EXPUNGE would also remove what others marked deleted.
            const QByteArray messageId = MessageIdOf(text);
            if (const auto quoted = ImapQuoted(messageId); quoted && !messageId.isEmpty()) {
                const ImapConnection::Result found = m_imap->expectOk(
                    "UID SEARCH UID " + QByteArray::number(uid + 1) + ":* UNDELETED HEADER Message-ID " + *quoted, deadline,
                    QStringLiteral("The changed message cannot be found"));
                for (const ImapResponse &response : found.untagged) {
                    for (qsizetype i = 1; response.name() == "SEARCH" && i < response.data.size(); ++i) {
                        if (IsImapNumber(response.data[i].toNumber()))
                            newUid = qMax(newUid, response.data[i].toNumber());
                    }
                }
            }
        }
        Cached entry;
        if (const auto old = m_cache.constFind(uid); old != m_cache.constEnd())
            entry = *old;
        m_cache.remove(uid);
        if (newUid != 0 && !entry.header.id.isEmpty()) {
            entry.header.id = idOf(newUid);
            entry.header.subject = message.subject;
            m_cache.insert(newUid, entry);
        }
        newId = newUid != 0 ? idOf(newUid) : QString();
    }, false);
    return newId;
}

void ImapBackend::remove(const QString &id)
{
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        const QByteArray number = QByteArray::number(uid);
        const ImapConnection::Result found = m_imap->expectOk("UID SEARCH UID " + number + " UNDELETED", deadline,
                                                             QStringLiteral("The message cannot be found"));
        bool present = false;
        for (const ImapResponse &response : found.untagged) {
            for (qsizetype i = 1; response.name() == "SEARCH" && i < response.data.size(); ++i)
                present = present || response.data[i].toNumber() == uid;
        }
        if (!present)
            throw MailError(MailErrorNumber::InvalidMessage, QStringLiteral("The message %1 is no longer in the inbox").arg(id));
        m_imap->expectOk("UID STORE " + number + " +FLAGS.SILENT (\\Deleted)", deadline,
                         QStringLiteral("The message cannot be deleted"));
        // Without UIDPLUS the message stays marked deleted, hidden from every fetch: a plain
        // EXPUNGE would also remove what others marked deleted.
        if (m_imap->hasCapability("UIDPLUS"))
            m_imap->expectOk("UID EXPUNGE " + number, deadline, QStringLiteral("The message cannot be deleted"));
        m_cache.remove(uid);
    }, false);
}

QList<AddressEntry> ImapBackend::vCards()
{
    if (m_account.addressBookPath.isEmpty())
        return {};
    const QFileInfo info(m_account.addressBookPath);
    if (!info.isFile()) {
        m_vCards.entries.clear();
        m_vCards.size = -1;
        return {};
    }
    if (info.lastModified() == m_vCards.modified && info.size() == m_vCards.size)
        return m_vCards.entries;
    QFile file(m_account.addressBookPath);
    if (info.size() > LargestAddressBook || !file.open(QIODevice::ReadOnly))
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The address book %1 cannot be read").arg(m_account.addressBookPath));
    m_vCards.entries = ReadVCards(file.read(LargestAddressBook));
    m_vCards.modified = info.lastModified();
    m_vCards.size = info.size();
    return m_vCards.entries;
}

QList<AddressEntry> ImapBackend::addressBook()
{
    QList<AddressEntry> book = vCards();
    const auto listed = [&book](const QString &address) {
        return std::any_of(book.begin(), book.end(),
                           [&](const AddressEntry &entry) { return entry.address.compare(address, Qt::CaseInsensitive) == 0; });
    };
    for (const AddressEntry &entry : std::as_const(m_collected)) {
        if (!listed(entry.address))
            book.append(entry);
    }
    if (!listed(m_account.address))
        book.append(self());
    return book;
}

AddressEntry ImapBackend::resolve(const QString &name)
{
    const QString wanted = name.trimmed();
    if (!LooksLikeAddress(wanted)) {
        const QList<AddressEntry> book = addressBook();
        try {
            return ResolveAgainst(book, wanted);
        } catch (const MailError &error) {
            // A name missing from a book that is not there says nothing about the name: the
            // file has gone (a share not mounted, a file moved), which is what to set right.
            if (error.number() != MailErrorNumber::UnknownRecipient || m_account.addressBookPath.isEmpty()
                || m_vCards.size >= 0)
                throw;
            throw MailError(MailErrorNumber::Failure,
                            QStringLiteral("The address book %1 is not there, so \"%2\" cannot be looked up")
                                .arg(m_account.addressBookPath, wanted));
        }
    }
    for (const AddressEntry &entry : addressBook()) {
        if (entry.address.compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return AddressEntry{wanted, wanted, wanted};
}
