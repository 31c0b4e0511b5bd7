#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

#include "platform/apperror.h"

// Error numbers of the message objects and of their collection.
namespace MessageErrorNumber {
constexpr std::int64_t ReadOnly = 0x80042710;  // a read-only property was written
constexpr std::int64_t NoSuchKey = 5;          // Item or Remove with an identifier not in the collection
constexpr std::int64_t OutOfRange = 9;         // Item or Remove with a position outside 1 to Count
constexpr std::int64_t DuplicateKey = 457;     // Add with an identifier already in the collection
}

class MessageError : public AppError
{
public:
    MessageError(std::int64_t number, const QString &description = {});
};

// The sender of a phone message, as the mail system names them.
struct Person {
    QString Name;
    QString Address;
};

// One phone message of the inbox. Its note text is fetched from the mail system when first
// asked for; its identifier is the mail system's and is set once.
class Message
{
public:
    QString Subject;
    Person Sender;
    bool Read = false;

    // Reading fetches the note text while none is stored, and marks the message read every
    // time. Writing an empty text keeps the stored one.
    QString NoteText();
    void SetNoteText(const QString &text);
    // The note text for a look that is no reading of it (a printout): Read, the stored text
    // and the mail system's read flag all stay as they are.
    QString PeekNoteText() const;

    // YYYY/MM/DD HH:MM; writing it derives the received date (MM/DD/YY) and time ("2:30 P").
    QString DateTimeReceived() const { return m_dateTimeReceived; }
    void SetDateTimeReceived(const QString &text);
    QString DateReceived() const;
    void SetDateReceived(const QString &text);  // throws MessageError: read only
    QString TimeReceived() const;
    void SetTimeReceived(const QString &text);  // throws MessageError: read only

    QString ID() const { return m_id; }
    // Throws MessageError once an identifier is set.
    void SetID(const QString &id);

    // Deletes the message in the mail system; true when it was found and deleted.
    bool Delete();
    // Writes the subject and the stored note text back to the mail system. Throws MailError
    // InvalidMessage when the mailbox no longer holds the message.
    void Update();
    // Nothing sends a received message; kept as part of the object's interface.
    void Send() {}

    // True when Messages.Add with these values would make a message like this one: the same
    // fields, and no note text stored yet. The received date-time goes with the identifier.
    bool Matches(const QString &id, const QString &subject, bool read, const QString &senderName,
                 const QString &senderAddress) const;

private:
    // Derives date and time when first read: a fetch sets the date-time of every message,
    // and few of them are ever shown.
    void derive() const;

    QString m_id;
    QString m_dateTimeReceived;
    mutable bool m_derived = true;
    mutable QString m_dateReceived;
    mutable QString m_timeReceived;
    QString m_noteText;
};

// The phone messages of the last fetch, in the order the mail system gave them, keyed by
// identifier. Positions are 1-based. A caller may keep a Message after it left the collection.
class Messages
{
public:
    // The program's one collection, made on first use.
    static Messages &shared();

    std::shared_ptr<Message> Add(const QString &sNewID, const QString &sSubject, const QString &sTimeReceived,
                                 bool bRead, const QString &sSenderName, const QString &sSenderAddress);
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear();
    // Both throw MessageError for a position or identifier the collection does not hold.
    std::shared_ptr<Message> Item(int index) const;
    std::shared_ptr<Message> Item(const QString &id) const;
    // Deletes the message in the mail system and, when that worked, takes it out; false
    // leaves it in.
    bool Remove(int index);
    bool Remove(const QString &id);
    int UnreadCount() const;

private:
    bool remove(const std::shared_ptr<Message> &message);

    std::vector<std::shared_ptr<Message>> m_items;
    QHash<QString, std::shared_ptr<Message>> m_byId;
};
