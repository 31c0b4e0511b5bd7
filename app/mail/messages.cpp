/*
 * Holds the received phone messages in memory and passes reads, saves and deletions on to the mail
 * system. The collection keeps a list for positions and a hash for identifiers, both pointing at
 * the same message objects, so they must change together. A message starts with its header fields
 * only: its note text is fetched on demand, and its short date and time are worked out when first
 * read. Removal goes to the mail system first and touches the collection only on success.
 */
#include "mail/messages.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "mail/modmail.h"
#include "text/modtext.h"

namespace {

const QString Source = QStringLiteral("Message");

// Hours and minutes of "H:MM" or "H:MM:SS", the form the mail layer gives; none for another
// text.
std::optional<std::pair<int, int>> ClockTime(QStringView text)
{
    // "7:05" gives 7 and 5. "7:5" is refused because the parts after the hour need two digits, and
    // "24:00" because the hour ends at 23. Seconds are checked but not returned.
    const QList<QStringView> parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty() || part.size() > 2 || (i > 0 && part.size() != 2))
            return std::nullopt;
        // Checked by hand because toInt would also take a sign, as in "+5".
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        values[i] = part.toInt();
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    return std::pair{values[0], values[1]};
}

// A time of day as "h:mm A/P": the 12-hour clock without a leading zero, then "A" before noon
// or "P" from noon on. A text that is no time of day stays as it is.
QString TwelveHourTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto clock = ClockTime(text);
    if (!clock)
        return text;
    const auto [hour, minute] = *clock;
    // Hour 0 becomes 12 A and hour 12 becomes 12 P: "00:05" gives "12:05 A", "14:30" gives "2:30
    // P". The minute is put together digit by digit to keep its leading zero.
    return QString::number(hour % 12 == 0 ? 12 : hour % 12) + QLatin1Char(':') + QLatin1Char(char('0' + minute / 10))
        + QLatin1Char(char('0' + minute % 10)) + (hour < 12 ? QLatin1String(" A") : QLatin1String(" P"));
}

[[noreturn]] void ReadOnly(const QString &description)
{
    throw MessageError(MessageErrorNumber::ReadOnly, description);
}

} // namespace

MessageError::MessageError(std::int64_t number, const QString &description)
    : AppError(number, description, Source)
{
}

QString Message::NoteText()
{
    // An empty text stands for "not fetched", so a message whose note really is empty is fetched
    // again at each reading. Read is set afterwards, so an exception from the fetch leaves it
    // unchanged.
    if (m_noteText.isEmpty())
        m_noteText = GetNoteText(m_id);
    Read = true;
    return m_noteText;
}

QString Message::PeekNoteText() const
{
    // The leading :: picks the mail layer's function over this method of the same name. A stored
    // text comes first, since it may hold changes not yet saved.
    return m_noteText.isEmpty() ? ::PeekNoteText(m_id) : m_noteText;
}

void Message::SetNoteText(const QString &text)
{
    if (!text.isEmpty())
        m_noteText = text;
}

void Message::SetDateTimeReceived(const QString &text)
{
    m_dateTimeReceived = text;
    m_derived = false;
}

// "2024/03/05 14:30" splits at the blank; the year keeps its last two digits, giving "03/05/24"
// and "2:30 P".
void Message::derive() const
{
    const QString blank = QStringLiteral(" ");
    const QString slash = QStringLiteral("/");
    const QString &text = m_dateTimeReceived;
    const QString date = GetField(text, 1, blank, 1, text);
    const QString time = GetField(text, 2, blank, 1, QString());
    const QString year = date.mid(2, 2);
    const QString month = GetField(date, 2, slash, 1, QString());
    const QString day = GetField(date, 3, slash, 1, QString());
    m_dateReceived = month + slash + day + slash + year;
    m_timeReceived = TwelveHourTime(time);
    m_derived = true;
}

QString Message::DateReceived() const
{
    // The flag starts out true, so a message whose date-time was never set gives empty texts
    // without deriving.
    if (!m_derived)
        derive();
    return m_dateReceived;
}

QString Message::TimeReceived() const
{
    if (!m_derived)
        derive();
    return m_timeReceived;
}

void Message::SetDateReceived(const QString &)
{
    ReadOnly(QStringLiteral("The DateReceived Property is Read Only"));
}

void Message::SetTimeReceived(const QString &)
{
    ReadOnly(QStringLiteral("The TimeReceived Property is Read Only"));
}

void Message::SetID(const QString &id)
{
    // An empty identifier counts as not set, so it can still be replaced. ReadOnly throws, so the
    // assignment below is not reached otherwise.
    if (!m_id.isEmpty())
        ReadOnly(QStringLiteral("This Property is Read Only"));
    m_id = id;
}

bool Message::Delete()
{
    return fMAPIDeleteMessage(m_id);
}

void Message::Update()
{
    // Only the subject and the note text go back; changes to Read or Sender stay in this object.
    fMAPISaveMessage(m_id, Subject, m_noteText);
}

bool Message::Matches(const QString &id, const QString &subject, bool read, const QString &senderName,
                      const QString &senderAddress) const
{
    return m_noteText.isEmpty() && Read == read && m_id == id && Subject == subject && Sender.Name == senderName
        && Sender.Address == senderAddress;
}

Messages &Messages::shared()
{
    static Messages messages;
    return messages;
}

std::shared_ptr<Message> Messages::Add(const QString &sNewID, const QString &sSubject, const QString &sTimeReceived,
                                       bool bRead, const QString &sSenderName, const QString &sSenderAddress)
{
    auto message = std::make_shared<Message>();
    message->SetID(sNewID);
    message->Read = bRead;
    message->Subject = sSubject;
    message->SetDateTimeReceived(sTimeReceived);
    message->Sender.Name = sSenderName;
    message->Sender.Address = sSenderAddress;
    // Tested before either container changes, so a duplicate leaves the collection as it was and
    // the new message is dropped.
    if (m_byId.contains(sNewID))
        throw MessageError(MessageErrorNumber::DuplicateKey,
                           QStringLiteral("This key is already associated with an element of this collection"));
    m_byId.insert(sNewID, message);
    m_items.push_back(message);
    return message;
}

void Messages::Clear()
{
    // Nothing is deleted in the mail system; this only lets go of the objects.
    m_items.clear();
    m_byId.clear();
}

std::shared_ptr<Message> Messages::Item(int index) const
{
    // Position 1 is element 0 of the list; in an empty collection every position is out of range.
    if (index < 1 || index > Count())
        throw MessageError(MessageErrorNumber::OutOfRange);
    return m_items[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<Message> Messages::Item(const QString &id) const
{
    const auto found = m_byId.constFind(id);
    if (found == m_byId.constEnd())
        throw MessageError(MessageErrorNumber::NoSuchKey);
    return found.value();
}

bool Messages::Remove(int index)
{
    // Item returns its own shared pointer, which keeps the message alive while remove takes it out
    // of both containers. Later messages move down one position, so a loop removing by position
    // should run from Count down to 1.
    return remove(Item(index));
}

bool Messages::Remove(const QString &id)
{
    return remove(Item(id));
}

bool Messages::remove(const std::shared_ptr<Message> &message)
{
    // A false or an exception here leaves both containers untouched.
    if (!message->Delete())
        return false;
    m_byId.remove(message->ID());
    m_items.erase(std::find(m_items.begin(), m_items.end(), message));
    return true;
}

int Messages::UnreadCount() const
{
    // Counted afresh each time, because Read is a public field that can change without the
    // collection knowing.
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [](const std::shared_ptr<Message> &message) { return !message->Read; }));
}
