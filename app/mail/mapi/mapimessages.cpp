/*
 * Works on two buffers behind one index: the messages of the last fetch, and the message being
 * composed, which index -1 selects. Readers choose the buffer by the index, while the setters of
 * subject, body and type go through composing(), which refuses a fetched message. Each operation
 * that needs the store looks its backend up by session number, so the session must be signed on by
 * then. Recipients belong to the composed message alone and have their own index, whichever
 * message is selected.
 */
#include "mail/mapi/mapimessages.h"

#include <ctime>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mailprompts.h"
#include "mail/mapi/mapisession.h"

namespace {
[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}
}

std::shared_ptr<MailBackend> MapiMessages::backend() const
{
    return SessionBackend(m_sessionID);
}

// Fails at index -1 as well, so readers that have a composed counterpart test for -1 before
// calling it. The reference points into m_fetched and must not be kept across a fetch or a delete.
const MessageHeader &MapiMessages::current() const
{
    if (m_msgIndex < 0 || m_msgIndex >= m_fetched.size())
        Fail(QStringLiteral("No fetched message is selected"));
    return m_fetched[m_msgIndex];
}

MapiMessages::Composed &MapiMessages::composing()
{
    if (m_msgIndex != -1)
        Fail(QStringLiteral("Only the message being composed can be changed"));
    return m_compose;
}

void MapiMessages::Fetch()
{
    // The fetch comes first: if it throws, the old set, its saved identifiers and the index all
    // stay as they were.
    m_fetched = backend()->fetch(m_fetchMsgType);
    m_savedAs.clear();
    // An empty fetch selects the message being composed, since there is no index 0 to point at.
    m_msgIndex = m_fetched.isEmpty() ? -1 : 0;
}

void MapiMessages::SetMsgIndex(int index)
{
    if (index < -1 || index >= m_fetched.size())
        Fail(QStringLiteral("There is no message %1 in the fetched set").arg(index));
    m_msgIndex = index;
}

QString MapiMessages::MsgID() const
{
    return m_msgIndex == -1 ? QString() : current().id;
}

QString MapiMessages::MsgSubject() const
{
    return m_msgIndex == -1 ? m_compose.subject : current().subject;
}

void MapiMessages::SetMsgSubject(const QString &subject)
{
    composing().subject = subject;
}

QString MapiMessages::MsgNoteText()
{
    if (m_msgIndex == -1)
        return m_compose.noteText;
    QString text = backend()->readNoteText(current().id, true);
    // The local flag follows the store only after the read has succeeded, so MsgRead agrees
    // without another fetch.
    m_fetched[m_msgIndex].read = true;
    return text;
}

QString MapiMessages::PeekMsgNoteText()
{
    if (m_msgIndex == -1)
        return m_compose.noteText;
    return backend()->readNoteText(current().id, false);
}

void MapiMessages::SetMsgNoteText(const QString &text)
{
    composing().noteText = text;
}

QString MapiMessages::MsgType() const
{
    return m_msgIndex == -1 ? m_compose.messageClass : current().messageClass;
}

void MapiMessages::SetMsgType(const QString &messageClass)
{
    composing().messageClass = messageClass;
}

QString MapiMessages::MsgDateReceived() const
{
    if (m_msgIndex == -1 || !current().received.isValid())
        return {};
    // Qt's conversion to local time reads the zone file again on every call, and a fetch
    // reads the date of every message.
    const time_t seconds = current().received.toSecsSinceEpoch();
    tm local{};
    // The text has room for exactly four digits of the year, so a year outside 0 to 9999 gives an
    // empty date, as does a failed conversion.
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999)
        return {};
    char16_t text[16];
    // Writes the digits from the last to the first, padded with zeros: put(5, 3, 2) sets '3' at
    // position 6 and then '0' at position 5, giving "03".
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, local.tm_year + 1900, 4);
    text[4] = u'/';
    put(5, local.tm_mon + 1, 2);
    text[7] = u'/';
    put(8, local.tm_mday, 2);
    text[10] = u' ';
    put(11, local.tm_hour, 2);
    text[13] = u':';
    put(14, local.tm_min, 2);
    // The buffer has no terminating zero, so the length of 16 has to be given.
    return QString(reinterpret_cast<const QChar *>(text), 16);
}

bool MapiMessages::MsgRead() const
{
    return m_msgIndex == -1 ? false : current().read;
}

QString MapiMessages::MsgOrigDisplayName() const
{
    if (m_msgIndex == -1)
        return {};
    // A sender who gave no name is known by the address, as the mail system shows them: the
    // name must reach them back (a receipt) and tell who took the message.
    const MessageHeader &header = current();
    return header.originatorName.isEmpty() ? header.originatorAddress : header.originatorName;
}

QString MapiMessages::MsgOrigAddress() const
{
    return m_msgIndex == -1 ? QString() : current().originatorAddress;
}

// The fetched set is kept, and SetMsgIndex can go back to it. The new message has no recipients,
// so recipient() fails until SetRecipIndex(0) adds the first.
void MapiMessages::Compose()
{
    m_compose = Composed{};
    m_msgIndex = -1;
    m_recipIndex = 0;
}

void MapiMessages::Copy()
{
    const MessageHeader header = current();
    // Header and body must be taken before Compose, which moves the index to -1 and would make
    // both reads miss the fetched message. Reading the body this way also marks the original read.
    const QString text = MsgNoteText();
    Compose();
    m_compose.subject = header.subject;
    m_compose.noteText = text;
    m_compose.messageClass = header.messageClass;
    m_compose.copiedFrom = header.id;
}

void MapiMessages::Save()
{
    if (m_msgIndex != -1 || !m_compose.copiedFrom)
        Fail(QStringLiteral("Only a message copied from the inbox can be saved"));
    const QString saved = backend()->save(*m_compose.copiedFrom, m_compose);
    // The fetched list and the buffer follow the message to its new identifier, so that what
    // was fetched can still be read and saved again before the next fetch.
    for (MessageHeader &header : m_fetched) {
        if (header.id == *m_compose.copiedFrom) {
            header.id = saved;
            header.subject = m_compose.subject;
        }
    }
    // Only a changed identifier is recorded; an unchanged one would map to itself and add a
    // useless step to SavedID.
    if (saved != *m_compose.copiedFrom)
        m_savedAs.insert(*m_compose.copiedFrom, saved);
    // A second Save then goes to the message as it is now stored, not to the identifier it had
    // before.
    m_compose.copiedFrom = saved;
}

QString MapiMessages::SavedID(const QString &id) const
{
    QString current = id;
    // Each save adds one step; a message saved again moves on from its last identifier.
    for (qsizetype steps = 0; steps < m_savedAs.size(); ++steps) {
        const auto next = m_savedAs.constFind(current);
        if (next == m_savedAs.constEnd())
            break;
        current = *next;
    }
    return current;
}

void MapiMessages::Send(bool showDialog)
{
    if (showDialog)
        Fail(QStringLiteral("The mail system has no send dialog"));
    // composing() makes this fail while a fetched message is selected. The composed message stays
    // in the buffer after sending.
    backend()->send(composing());
}

void MapiMessages::Delete()
{
    if (m_msgIndex == -1) {
        Compose();
        return;
    }
    // The store goes first: if it refuses, the fetched list still shows the message.
    backend()->remove(current().id);
    m_fetched.removeAt(m_msgIndex);
    // The index now names the message that followed. Deleting the last of three moves it from 2 to
    // 1, and deleting the only one gives -1, the composed message.
    if (m_msgIndex >= m_fetched.size())
        m_msgIndex = static_cast<int>(m_fetched.size()) - 1;
}

void MapiMessages::Show(bool details)
{
    if (details)
        Fail(QStringLiteral("The mail system has no recipient details dialog"));
    const std::shared_ptr<MailBackend> mail = backend();
    Composed &message = composing();
    QStringList chosen;
    for (const MailRecipient &recipient : std::as_const(message.recipients))
        chosen.append(recipient.displayName);
    const auto picked = MailPromptsService().addressBook(mail->addressBook(), chosen);
    if (!picked)
        throw MailError(MailErrorNumber::UserAbort, QStringLiteral("The user closed the address book"));
    // The old recipients go only once an answer is there, so cancelling leaves them alone. Names
    // chosen again are built anew from the address book, with type 1 whatever type they had.
    message.recipients.clear();
    for (const AddressEntry &entry : *picked)
        message.recipients.append(MailRecipient{entry.displayName, entry.address, 1});
    m_recipIndex = 0;
}

void MapiMessages::SetRecipIndex(int index)
{
    if (index < 0 || index > m_compose.recipients.size())
        Fail(QStringLiteral("There is no recipient %1").arg(index));
    // An index one past the end adds an empty recipient: with two present, 2 creates the third and
    // 3 fails.
    if (index == m_compose.recipients.size())
        m_compose.recipients.append(MailRecipient{});
    m_recipIndex = index;
}

MailRecipient &MapiMessages::recipient()
{
    if (m_recipIndex < 0 || m_recipIndex >= m_compose.recipients.size())
        Fail(QStringLiteral("No recipient is selected"));
    return m_compose.recipients[m_recipIndex];
}

const MailRecipient &MapiMessages::recipient() const
{
    if (m_recipIndex < 0 || m_recipIndex >= m_compose.recipients.size())
        Fail(QStringLiteral("No recipient is selected"));
    return m_compose.recipients[m_recipIndex];
}

QString MapiMessages::RecipDisplayName() const
{
    return recipient().displayName;
}

void MapiMessages::SetRecipDisplayName(const QString &name)
{
    MailRecipient &selected = recipient();
    selected.displayName = name;
    // The address belonged to the former name; it stays empty until ResolveName finds the new one.
    selected.address.clear();
}

QString MapiMessages::RecipAddress() const
{
    return recipient().address;
}

int MapiMessages::RecipType() const
{
    return recipient().type;
}

void MapiMessages::SetRecipType(int type)
{
    if (type < 0 || type > 3)
        Fail(QStringLiteral("%1 is not a recipient type").arg(type));
    recipient().type = type;
}

void MapiMessages::ResolveName()
{
    const std::shared_ptr<MailBackend> mail = backend();
    MailRecipient &selected = recipient();
    // If resolving throws, name and address are still unchanged, because both are written only
    // afterwards.
    const AddressEntry entry = mail->resolve(selected.displayName);
    selected.displayName = entry.displayName;
    selected.address = entry.address;
}
