// The commands an ImapConnection speaks, one method each, with where the protocol defines
// them. Every command line the program sends is assembled here.
#include "mail/imap/imapconnection.h"

#include <QRegularExpression>
#include <QSslSocket>

#include <algorithm>

namespace {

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

// A flag the server gave that can go back into a command as it is: a system flag or a keyword.
bool IsFlagName(const QByteArray &flag)
{
    static const QRegularExpression name(QStringLiteral("\\A\\\\?[A-Za-z0-9$_.\\-]{1,100}\\z"));
    return name.match(QString::fromLatin1(flag)).hasMatch();
}

// The items of an untagged "n FETCH (...)" response: name and value pairs.
const ImapValue *FetchItem(const QList<ImapValue> &items, const char *name)
{
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].text.compare(name, Qt::CaseInsensitive) == 0)
            return &items[i + 1];
    }
    return nullptr;
}

const ImapValue *FetchBody(const QList<ImapValue> &items)
{
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].text.startsWith("BODY[") || items[i].text.startsWith("body["))
            return &items[i + 1];
    }
    return nullptr;
}

std::optional<ImapFetched> FetchOf(const ImapResponse &response)
{
    if (response.data.size() < 3 || response.data[2].kind != ImapValue::List || !response.data[1].isAtom("FETCH"))
        return std::nullopt;
    const QList<ImapValue> &items = response.data[2].items;
    ImapFetched fetched;
    if (const ImapValue *uid = FetchItem(items, "UID"))
        fetched.uid = uid->toNumber();
    // An unsolicited flag change says nothing about our messages; a UID out of range names none.
    if (!IsImapNumber(fetched.uid))
        return std::nullopt;
    if (const ImapValue *flags = FetchItem(items, "FLAGS")) {
        fetched.flags.emplace();
        for (const ImapValue &flag : flags->items)
            fetched.flags->append(flag.toBytes());
    }
    if (const ImapValue *date = FetchItem(items, "INTERNALDATE"))
        fetched.internalDate = date->toBytes();
    if (const ImapValue *body = FetchBody(items))
        fetched.body = body->toBytes();
    return fetched;
}

} // namespace

bool IsImapNumber(quint64 number)
{
    return number > 0 && number <= 0xffffffffULL;
}

bool ImapFetched::hasFlag(const char *flag) const
{
    return flags && std::any_of(flags->begin(), flags->end(),
                                [flag](const QByteArray &name) { return name.compare(flag, Qt::CaseInsensitive) == 0; });
}

// CAPABILITY, RFC 3501 6.1.1.
void ImapConnection::capability(QDeadlineTimer deadline)
{
    const Result asked = expectOk({{"CAPABILITY"}}, deadline, QStringLiteral("The capabilities of the mail server cannot be read"));
    for (const ImapResponse &response : asked.untagged) {
        if (response.name() == "CAPABILITY")
            takeCapabilities(response.data, 0);
    }
}

// STARTTLS, RFC 3501 6.2.1: the caller starts TLS on an OK.
ImapConnection::Result ImapConnection::startTls(QDeadlineTimer deadline)
{
    return run({{"STARTTLS"}}, deadline);
}

// AUTHENTICATE PLAIN, RFC 3501 6.2.2 and RFC 4616, with the initial response of RFC 4959
// where the server takes one. The password goes from secret memory straight to the socket,
// base64 encoded; no copy of it is left behind in ordinary memory by this code.
ImapConnection::Result ImapConnection::authenticatePlain(const ServerSignOn &signOn, QDeadlineTimer deadline)
{
    SecretBytes plain;
    plain.append('\0');
    plain.append(signOn.user.toUtf8());
    plain.append('\0');
    plain.append(signOn.password.view());
    const SecretBytes response = plain.toBase64();
    return hasCapability("SASL-IR") ? run({{"AUTHENTICATE PLAIN "}, {response.view()}}, deadline)
                                    : run({{"AUTHENTICATE PLAIN"}}, deadline, {response.view()});
}

// LOGIN, RFC 3501 6.2.3. A name or password that cannot be quoted goes as a literal; the
// password goes from secret memory straight to the socket.
ImapConnection::Result ImapConnection::login(const ServerSignOn &signOn, QDeadlineTimer deadline)
{
    const QByteArray user = signOn.user.toUtf8();
    const auto quotedUser = ImapQuoted(user);
    const auto quotedPassword = ImapQuotedAs<SecretBytes>(signOn.password.view());
    return run({{"LOGIN "},
                quotedUser ? Piece{*quotedUser} : Piece{user, true},
                {" "},
                quotedPassword ? Piece{quotedPassword->view()} : Piece{signOn.password.view(), true}},
               deadline);
}

// LOGOUT, RFC 3501 6.1.3, without waiting for the goodbye: the connection goes in any case.
void ImapConnection::logout(QDeadlineTimer deadline)
{
    write(nextTag() + " LOGOUT\r\n", deadline);
}

// NOOP, RFC 3501 6.1.2: also lets the server tell what changed since the last command.
void ImapConnection::noop(QDeadlineTimer deadline, const QString &what)
{
    expectOk({{"NOOP"}}, deadline, what);
}

// SELECT, RFC 3501 6.3.1.
ImapSelected ImapConnection::select(const QByteArray &mailbox, QDeadlineTimer deadline, const QString &what)
{
    return selectOrExamine("SELECT ", mailbox, deadline, what);
}

// EXAMINE, RFC 3501 6.3.2: SELECT read-only.
ImapSelected ImapConnection::examine(const QByteArray &mailbox, QDeadlineTimer deadline, const QString &what)
{
    return selectOrExamine("EXAMINE ", mailbox, deadline, what);
}

ImapSelected ImapConnection::selectOrExamine(const QByteArray &command, const QByteArray &mailbox,
                                             QDeadlineTimer deadline, const QString &what)
{
    const QByteArray line = command + mailbox;
    const Result result = expectOk({{line}}, deadline, what);
    ImapSelected selected;
    for (const ImapResponse &response : result.untagged) {
        if (response.status == "OK" && response.code.size() >= 2 && response.code[0].isAtom("UIDVALIDITY"))
            selected.uidValidity = response.code[1].toNumber();
    }
    return selected;
}

// UID SEARCH, RFC 3501 6.4.4 and 6.4.8. A text that is not ASCII goes as a UTF-8 literal, and
// so does one that cannot be quoted.
QList<quint64> ImapConnection::uidSearch(const ImapSearch &search, QDeadlineTimer deadline, const QString &what)
{
    const bool ascii = IsAscii(search.text);
    QByteArray line = "UID SEARCH";
    if (!search.header.isEmpty() && !ascii)
        line += " CHARSET UTF-8";
    if (!search.uids.isEmpty())
        line += " UID " + search.uids;
    line += " UNDELETED";
    QList<Piece> pieces;
    std::optional<QByteArray> quoted;
    if (!search.header.isEmpty()) {
        line += " HEADER " + search.header + ' ';
        quoted = ascii ? ImapQuoted(search.text) : std::nullopt;
        if (quoted)
            line += *quoted;
    }
    pieces.append(Piece{line});
    if (!search.header.isEmpty() && !quoted)
        pieces.append(Piece{search.text, true});
    const Result found = expectOk(pieces, deadline, what);

    QList<quint64> uids;
    for (const ImapResponse &response : found.untagged) {
        if (response.name() != "SEARCH")
            continue;
        for (qsizetype i = 1; i < response.data.size(); ++i) {
            if (const quint64 uid = response.data[i].toNumber(); IsImapNumber(uid))
                uids.append(uid);
        }
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

// UID FETCH, RFC 3501 6.4.8 and 6.4.5.
QList<ImapFetched> ImapConnection::uidFetch(const QList<quint64> &uids, const QList<QByteArray> &items,
                                            QDeadlineTimer deadline, const QString &what)
{
    const QByteArray line = "UID FETCH " + UidSet(uids) + " (" + items.join(' ') + ')';
    const Result result = expectOk({{line}}, deadline, what);
    QList<ImapFetched> fetched;
    for (const ImapResponse &response : result.untagged) {
        if (auto message = FetchOf(response))
            fetched.append(std::move(*message));
    }
    return fetched;
}

// UID STORE, RFC 3501 6.4.8 and 6.4.6.
void ImapConnection::uidStore(const QList<quint64> &uids, const QByteArray &change, const QList<QByteArray> &flags,
                              QDeadlineTimer deadline, const QString &what)
{
    const QByteArray line = "UID STORE " + UidSet(uids) + ' ' + change + " (" + flags.join(' ') + ')';
    expectOk({{line}}, deadline, what);
}

// UID EXPUNGE, RFC 4315 2.1: unlike EXPUNGE, it leaves what others marked deleted.
void ImapConnection::uidExpunge(const QList<quint64> &uids, QDeadlineTimer deadline, const QString &what)
{
    const QByteArray line = "UID EXPUNGE " + UidSet(uids);
    expectOk({{line}}, deadline, what);
}

// APPEND, RFC 3501 6.3.11, with the APPENDUID of RFC 4315 3. A flag that cannot go into the
// command as it is, and a date that cannot be quoted, are left out.
ImapAppended ImapConnection::append(const QByteArray &mailbox, const QList<QByteArray> &flags,
                                    const std::optional<QByteArray> &internalDate, const QByteArray &message,
                                    QDeadlineTimer deadline, const QString &what)
{
    QList<QByteArray> kept;
    std::copy_if(flags.begin(), flags.end(), std::back_inserter(kept), IsFlagName);
    QByteArray line = "APPEND " + mailbox + " (" + kept.join(' ') + ')';
    if (const auto quoted = internalDate ? ImapQuoted(*internalDate) : std::nullopt)
        line += ' ' + *quoted;
    line += ' ';
    const Result appended = expectOk({{line}, {message, true}}, deadline, what);
    ImapAppended stored;
    if (appended.code.size() >= 3 && appended.code[0].isAtom("APPENDUID")) {
        stored.uidValidity = appended.code[1].toNumber();
        stored.uid = appended.code[2].toNumber();
    }
    return stored;
}

// IDLE, RFC 2177.
QByteArray ImapConnection::idle(QDeadlineTimer deadline)
{
    return send("IDLE", deadline);
}

void ImapConnection::done(QDeadlineTimer deadline)
{
    if (m_broken || !m_socket)
        lost(QStringLiteral("not connected"));
    write("DONE\r\n", deadline);
}
