#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "mail/mapi/mailbackend.h"

// A message set on a mail session: the messages of its last fetch, indexed from 0, and one
// message being composed (index -1). Reading a property of the current message gives the
// composed message's while the index is -1; only the composed message can be changed. Every
// failure throws MailError.
class MapiMessages
{
public:
    std::uint32_t SessionID() const { return m_sessionID; }
    void SetSessionID(std::uint32_t session) { m_sessionID = session; }

    QString FetchMsgType() const { return m_fetchMsgType; }
    void SetFetchMsgType(const QString &messageClass) { m_fetchMsgType = messageClass; }
    void Fetch();
    int MsgCount() const { return static_cast<int>(m_fetched.size()); }

    int MsgIndex() const { return m_msgIndex; }
    void SetMsgIndex(int index);
    QString MsgID() const;
    QString MsgSubject() const;
    void SetMsgSubject(const QString &subject);
    // The body; reading it from a fetched message marks that message read in the store.
    QString MsgNoteText();
    // The body, the read flag of a fetched message left as it is (as Simple MAPI's peek).
    QString PeekMsgNoteText();
    void SetMsgNoteText(const QString &text);
    QString MsgType() const;
    void SetMsgType(const QString &messageClass);
    QString MsgDateReceived() const;  // YYYY/MM/DD HH:MM
    bool MsgRead() const;
    QString MsgOrigDisplayName() const;
    QString MsgOrigAddress() const;

    void Compose();
    void Copy();
    void Save();
    // The identifier a message of the last fetch has after this set saved it back: the store
    // may give a saved message a new one. The identifier itself for a message not saved.
    QString SavedID(const QString &id) const;
    void Send(bool showDialog = false);
    void Delete();
    // The address book (details false); afterwards the composed message's recipients are the
    // names chosen.
    void Show(bool details = false);

    int RecipCount() const { return static_cast<int>(m_compose.recipients.size()); }
    int RecipIndex() const { return m_recipIndex; }
    void SetRecipIndex(int index);
    QString RecipDisplayName() const;
    void SetRecipDisplayName(const QString &name);
    QString RecipAddress() const;
    int RecipType() const;
    void SetRecipType(int type);
    void ResolveName();

private:
    struct Composed : OutgoingMessage {
        std::optional<QString> copiedFrom;  // the stored message that Copy took it from
    };

    std::shared_ptr<MailBackend> backend() const;
    const MessageHeader &current() const;
    Composed &composing();
    MailRecipient &recipient();
    const MailRecipient &recipient() const;

    std::uint32_t m_sessionID = 0;
    QString m_fetchMsgType;
    QList<MessageHeader> m_fetched;
    QHash<QString, QString> m_savedAs;  // identifiers of the last fetch and what saving made them
    int m_msgIndex = -1;
    Composed m_compose;
    int m_recipIndex = 0;
};
