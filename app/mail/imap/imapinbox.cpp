/*
 * Serves the inbox of an IMAP account as messages that can be listed, read, changed and deleted,
 * over one connection kept open between calls. The operations on messages run as a work function
 * inside withInbox, which supplies a selected inbox and one deadline, and reconnects once where
 * that does no harm. Messages go by an identifier made of UIDVALIDITY and UID, so one from a
 * renumbered inbox is refused instead of naming the wrong message. m_cache holds the headers of
 * messages that have a class, keyed by UID alone, and is valid only under the current
 * m_uidValidity.
 */
#include "mail/imap/imapinbox.h"

#include <QHash>

#include <algorithm>

#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"

namespace {

// PEEK keeps the listing from marking messages as read.
constexpr char HeaderFields[] = "BODY.PEEK[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)]";
constexpr char Inbox[] = "INBOX";

// An empty wanted matches every class, so a fetch without a class checks and returns the whole
// cache. Otherwise the whole name must agree, letter case aside.
bool ClassMatches(const QByteArray &stored, const QByteArray &wanted)
{
    return wanted.isEmpty() || stored.compare(wanted, Qt::CaseInsensitive) == 0;
}

// "17-Jul-1996 02:44:25 -0700"
QDateTime InternalDate(const QByteArray &text)
{
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QList<QByteArray> parts = text.trimmed().split(' ');
    // Empty parts are dropped, so doubled blanks do no harm; a one-digit day padded with a blank
    // has already lost it to trimmed().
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
    // Stays 0 when no name matches, which makes the QDate below invalid and the result a null
    // date.
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (date[1].compare(months[i], Qt::CaseInsensitive) == 0)
            month = i + 1;
    }
    const int sign = words[2][0] == '-' ? -1 : 1;
    bool ok = true;
    // For "-0700" this gives 7 * 3600 + 0 * 60 = 25200, and with the sign an offset of -25200
    // seconds from UTC.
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
        // The name with its colon is 11 bytes, and a line with nothing after it is passed over.
        // Trimming also takes off the carriage return that splitting at the line feed leaves on a
        // CRLF line.
        if (line.size() > 11 && qstrnicmp(line.constData(), "Message-ID:", 11) == 0)
            return line.mid(11).trimmed();
    }
    return {};
}

// Throws InvalidMessage, where a malformed or renumbered identifier gives Failure in uidOf, so
// callers can tell the two apart.
[[noreturn]] void Gone(const QString &id)
{
    throw MailError(MailErrorNumber::InvalidMessage, QStringLiteral("The message %1 is no longer in the inbox").arg(id));
}

} // namespace

// Nothing is sent here: the connection is made by open() or by the first operation. The sign-on is
// shared, so a refusal recorded through another holder stops this inbox too.
ImapInbox::ImapInbox(ServerEndpoint endpoint, std::shared_ptr<ServerSignOn> signOn, int timeoutMs)
    : m_endpoint(std::move(endpoint))
    , m_signOn(std::move(signOn))
    , m_timeoutMs(timeoutMs)
{
}

ImapInbox::~ImapInbox()
{
    closeConnection();
}

void ImapInbox::open()
{
    connect(QDeadlineTimer(m_timeoutMs));
}

void ImapInbox::closeConnection()
{
    if (m_imap) {
        // The goodbye gets at most three seconds, even when operations are allowed longer, because
        // the destructor and every reconnect wait for it.
        m_imap->close(QDeadlineTimer(qMin(m_timeoutMs, 3000)));
        m_imap.reset();
    }
}

void ImapInbox::throwRefusal()
{
    if (!m_signOn->refusal)
        return;
    // The connection goes first, so that none stays open under a sign-on that was refused.
    closeConnection();
    throw *m_signOn->refusal;
}

// Signing on and selecting share the caller's deadline. m_imap is set only after both have
// succeeded; on failure it stays null, and the next operation starts afresh.
void ImapInbox::connect(QDeadlineTimer deadline)
{
    // Only a connection with the inbox selected is kept: a later command on one that got less
    // far would meet the server's refusal of a command out of place.
    closeConnection();
    auto imap = std::make_unique<ImapConnection>(m_endpoint);
    try {
        imap->open(*m_signOn, deadline);
        select(*imap, deadline);
    } catch (const MailError &) {
        imap->close(deadline);
        // Rethrows the original object, so an ImapConnectionLost keeps its type for withInbox.
        throw;
    }
    m_offersIdle = imap->hasCapability("IDLE");
    m_imap = std::move(imap);
}

// Makes the inbox current on the given connection and settles which UIDVALIDITY identifiers are
// made with. When the value is the same as before, the cache outlives the reconnect.
void ImapInbox::select(ImapConnection &imap, QDeadlineTimer deadline)
{
    const quint64 validity = imap.select(Inbox, deadline, QStringLiteral("The inbox cannot be opened")).uidValidity;
    if (validity == 0)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The mail server gives the inbox no UIDVALIDITY"));
    // Identifiers are made of 32-bit numbers: one beyond that names no message.
    if (!IsImapNumber(validity))
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The mail server gives the inbox a UIDVALIDITY (%1) that is not a 32-bit number").arg(validity));
    if (validity != m_uidValidity)
        m_cache.clear();  // every identifier of the old inbox is void
    m_uidValidity = validity;
}

// Runs work with the inbox selected, a second time only if repeatable is set and the first run got
// no answer at all. Both runs share one deadline. Work must therefore reset whatever it fills, and
// must turn identifiers into UIDs itself, since connecting can change m_uidValidity.
void ImapInbox::withInbox(const std::function<void(QDeadlineTimer)> &work, bool repeatable)
{
    throwRefusal();
    const QDeadlineTimer deadline(m_timeoutMs);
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

// UIDVALIDITY 1700 and UID 42 give "1700.42", which uidOf takes apart again.
QString ImapInbox::idOf(quint64 uid) const
{
    return QStringLiteral("%1.%2").arg(m_uidValidity).arg(uid);
}

quint64 ImapInbox::uidOf(const QString &id) const
{
    const qsizetype dot = id.indexOf(QLatin1Char('.'));
    bool validityOk = false;
    bool uidOk = false;
    const quint64 validity = id.left(dot).toULongLong(&validityOk);
    const quint64 uid = id.mid(dot + 1).toULongLong(&uidOk);
    // The test for the dot is needed: without one, left(-1) and mid(0) both give the whole text,
    // so "17" would pass as validity 17 and UID 17. A second dot fails in the conversion of the
    // UID.
    if (dot < 0 || !validityOk || !uidOk || !IsImapNumber(uid))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("\"%1\" is not the identifier of a message on the mail server").arg(id));
    if (validity != m_uidValidity)
        throw MailError(MailErrorNumber::Failure,
                        QStringLiteral("The message %1 is no longer in the inbox: the server has renumbered it").arg(id));
    return uid;
}

// NOOP changes nothing of its own accord, so it may be repeated on a new connection.
void ImapInbox::check()
{
    withInbox([this](QDeadlineTimer deadline) { m_imap->noop(deadline, QStringLiteral("The mail server does not answer")); },
              true);
}

// Lists the inbox in UID order, reading headers only for messages not yet cached and just the
// flags for the rest. arrived is told only of messages read in this call, as their answers are
// worked through; cached ones appear in the returned list alone.
QList<MessageHeader> ImapInbox::fetch(const QString &messageClass, const std::function<void(const MessageHeader &)> &arrived)
{
    const QByteArray wanted = messageClass.trimmed().toUtf8();
    QList<MessageHeader> headers;
    withInbox([&](QDeadlineTimer deadline) {
        // Work may run twice. A repeat can only follow an unanswered NOOP, so arrived has not been
        // called by then.
        headers.clear();
        // NOOP first, so that the server counts mail delivered since the last command.
        m_imap->noop(deadline, QStringLiteral("The mail server does not answer"));
        ImapSearch search;
        // The server looks for the text anywhere in the field: a search for "IPM.Note" also finds
        // "IPM.Note.Special". ClassMatches sorts those out when the list is put together.
        if (!wanted.isEmpty())
            search = ImapSearch{{}, "X-Message-Class", wanted};
        const QList<quint64> uids = m_imap->uidSearch(search, deadline, QStringLiteral("The inbox cannot be searched"));

        // The search gives sorted UIDs, so both lists are sorted as well, which the binary search
        // in unknown relies on.
        QList<quint64> known;
        QList<quint64> unknown;
        for (const quint64 uid : uids)
            (m_cache.contains(uid) ? known : unknown).append(uid);
        // Messages of this class that the search no longer finds are gone.
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            // Only entries of the wanted class may go: the search says nothing about cached
            // messages of other classes.
            if (ClassMatches(it->messageClass, wanted) && !std::binary_search(uids.begin(), uids.end(), it.key()))
                it = m_cache.erase(it);
            else
                ++it;
        }

        // Ordinary mail (an empty class asks for it too) is not kept: it is read each time.
        QHash<quint64, MessageHeader> ordinary;
        if (!unknown.isEmpty()) {
            // An office's messages come from few senders: each From header is decoded once.
            QHash<QByteArray, MimeAddress> senders;
            const QList<ImapFetched> fetched = m_imap->uidFetch(unknown, {"UID", "FLAGS", "INTERNALDATE", HeaderFields}, deadline,
                                                                QStringLiteral("The inbox's messages cannot be read"));
            for (const ImapFetched &message : fetched) {
                // The server may send FETCH responses unasked, such as a flag change of another
                // message; those have no body or a UID not in unknown.
                if (!message.body || !std::binary_search(unknown.begin(), unknown.end(), message.uid))
                    continue;
                const HeaderScan scan = ScanHeaders(message.body->constData(), message.body->size());
                Cached entry;
                entry.messageClass = scan.messageClass.trimmed();
                entry.header.id = idOf(message.uid);
                entry.header.subject = DecodeHeaderText(scan.subject);
                const QByteArray rawFrom = scan.from.trimmed();
                auto sender = senders.constFind(rawFrom);
                if (sender == senders.constEnd())
                    sender = senders.insert(rawFrom, DecodeMailbox(rawFrom));
                const MimeAddress &from = *sender;
                entry.header.originatorName = CleanDisplayName(from.displayName);
                entry.header.originatorAddress = from.address;
                entry.header.messageClass = QString::fromUtf8(entry.messageClass);
                // Without a date, or with one that cannot be read, received keeps its default
                // value.
                if (message.internalDate)
                    entry.header.received = InternalDate(*message.internalDate);
                entry.header.read = message.hasFlag("\\Seen");
                arrived(entry.header);
                if (entry.messageClass.isEmpty())
                    ordinary.insert(message.uid, entry.header);
                else
                    m_cache.insert(message.uid, entry);
            }
        }
        if (!known.isEmpty()) {
            const QList<ImapFetched> flags = m_imap->uidFetch(known, {"UID", "FLAGS"}, deadline,
                                                              QStringLiteral("The inbox's messages cannot be read"));
            for (const ImapFetched &message : flags) {
                // An answer without flags tells nothing of the read state, so the cached one
                // stands.
                if (!message.flags)
                    continue;
                if (auto cached = m_cache.find(message.uid); cached != m_cache.end())
                    cached->header.read = message.hasFlag("\\Seen");
            }
        }
        // Going by the search result gives ascending UIDs whichever of the two stores holds the
        // header.
        for (const quint64 uid : uids) {
            if (const auto read = ordinary.constFind(uid); read != ordinary.constEnd()) {
                headers.append(*read);
                continue;
            }
            const auto cached = m_cache.constFind(uid);
            // Leaves out messages that the server found but gave no headers for, and those whose
            // class merely contains the wanted text.
            if (cached == m_cache.constEnd() || !ClassMatches(cached->messageClass, wanted))
                continue;
            headers.append(cached->header);
        }
    }, true);
    return headers;
}

// Gives the note text of one message. With markRead the server sets \Seen as part of the fetch, so
// no separate store is needed.
QString ImapInbox::readNoteText(const QString &id, bool markRead)
{
    QString text;
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        // BODY[] marks the message read as the server hands it over; BODY.PEEK[] leaves it.
        const QByteArray item = markRead ? "BODY[]" : "BODY.PEEK[]";
        for (const ImapFetched &message : m_imap->uidFetch({uid}, {"UID", item}, deadline, QStringLiteral("The message cannot be read"))) {
            if (message.uid != uid || !message.body)
                continue;
            text = NoteTextOf(*message.body);
            // Keeps the cache in step with the flag the server has just set, without asking for it
            // again.
            if (auto cached = m_cache.find(uid); markRead && cached != m_cache.end())
                cached->header.read = true;
            return;
        }
        // Reached when no answer carried the body: a UID FETCH for a UID that no longer exists
        // succeeds and returns nothing.
        Gone(id);
    }, true);
    return text;
}

// Marks the message deleted and, where UIDPLUS allows, removes it for good. Returns whether it was
// removed; false means it is still there, marked \Deleted.
bool ImapInbox::deleteUid(quint64 uid, QDeadlineTimer deadline, const QString &what)
{
    m_imap->uidStore({uid}, "+FLAGS.SILENT", {"\\Deleted"}, deadline, what);
    // Without UIDPLUS the message stays marked deleted, hidden from every fetch: a plain
    // EXPUNGE would also remove what others marked deleted.
    if (!m_imap->hasCapability("UIDPLUS"))
        return false;
    m_imap->uidExpunge({uid}, deadline, what);
    return true;
}

// A stored IMAP message cannot be changed, so the new version is appended and the old one deleted,
// in that order: if the append fails, the old message is untouched. Returns the new identifier, or
// an empty string when the message was stored but its UID is not known. The work is never
// repeated, so a lost connection is reported.
QString ImapInbox::save(const QString &id, const QString &subject, const QString &noteText)
{
    QString newId;
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        const QList<ImapFetched> stored = m_imap->uidFetch({uid}, {"UID", "FLAGS", "INTERNALDATE", "BODY.PEEK[]"}, deadline,
                                                           QStringLiteral("The message cannot be read"));
        const auto old = std::find_if(stored.begin(), stored.end(),
                                      [uid](const ImapFetched &message) { return message.uid == uid && message.body; });
        if (old == stored.end() || old->hasFlag("\\Deleted"))
            Gone(id);

        const QByteArray text = WithCrLf(ReplaceSubjectAndNoteText(*old->body, subject, noteText));
        QList<QByteArray> flags;
        for (const QByteArray &flag : old->flags.value_or(QList<QByteArray>())) {
            // \Recent is set by the server alone and may not be given in an APPEND.
            if (flag.compare("\\Recent", Qt::CaseInsensitive) != 0 && flag.compare("\\Deleted", Qt::CaseInsensitive) != 0)
                flags.append(flag);
        }
        // The new version keeps the time the message was received.
        const ImapAppended appended = m_imap->append(Inbox, flags, old->internalDate, text, deadline,
                                                     QStringLiteral("The changed message cannot be stored"));
        // 0 stands for a UID not known. One given under another UIDVALIDITY would make a wrong
        // identifier, so it counts as unknown too.
        quint64 newUid = appended.uidValidity == m_uidValidity && IsImapNumber(appended.uid) ? appended.uid : 0;

        const bool expunged = deleteUid(uid, deadline, QStringLiteral("The old version of the message cannot be removed"));
        if (!expunged && newUid == 0) {
            // The server did not say where the new version went: it is the newest message with
            // the same Message-ID.
            const QByteArray messageId = MessageIdOf(text);
            if (!messageId.isEmpty() && ImapQuoted(messageId)) {
                // New messages get higher UIDs, so for an old UID of 42 the range is "43:*". IMAP
                // reads that as including the highest message even when it is 42, but the old
                // version is marked \Deleted by now and the search passes over it.
                const QList<quint64> found = m_imap->uidSearch({QByteArray::number(uid + 1) + ":*", "Message-ID", messageId},
                                                               deadline, QStringLiteral("The changed message cannot be found"));
                if (!found.isEmpty())
                    newUid = found.last();
            }
        }
        Cached entry;
        if (const auto cached = m_cache.constFind(uid); cached != m_cache.constEnd())
            entry = *cached;
        m_cache.remove(uid);
        // A message that was not cached leaves entry with an empty id; nothing is inserted then,
        // and the next fetch reads the new version from the server. For a cached one only the id
        // and subject change, since the append kept the flags and the received time.
        if (newUid != 0 && !entry.header.id.isEmpty()) {
            entry.header.id = idOf(newUid);
            entry.header.subject = subject;
            m_cache.insert(newUid, entry);
        }
        newId = newUid != 0 ? idOf(newUid) : QString();
    }, false);
    return newId;
}

void ImapInbox::remove(const QString &id)
{
    withInbox([&](QDeadlineTimer deadline) {
        const quint64 uid = uidOf(id);
        // The search comes first because a UID STORE on a missing message succeeds without a word.
        // It also passes over messages already marked \Deleted, so removing one twice reports it
        // gone.
        const QList<quint64> found = m_imap->uidSearch({QByteArray::number(uid), {}, {}}, deadline,
                                                       QStringLiteral("The message cannot be found"));
        if (!found.contains(uid))
            Gone(id);
        deleteUid(uid, deadline, QStringLiteral("The message cannot be deleted"));
        // Comes after the deletion, so a failure there leaves the cached header in place. Whether
        // the message was expunged or only marked does not matter here: searches no longer find
        // it.
        m_cache.remove(uid);
    }, false);
}
