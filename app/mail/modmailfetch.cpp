// The inbox fetch: the phone messages of the inbox into Messages, their counts, and the note
// text of one of them.
#include "mail/mailsession.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "phonemsg/notetext.h"
#include "platform/apperror.h"
#include "platform/messagebox.h"

bool SelectFetched(MapiMessages &set, const QString &id)
{
    for (int i = 0; i < set.MsgCount(); ++i) {
        set.SetMsgIndex(i);
        if (set.MsgID() == id)
            return true;
    }
    return false;
}

namespace {

// One message of the set's fetch, as Messages.Add takes it.
struct Fetched {
    QString id;
    QString subject;
    QString received;
    bool read = false;
    QString senderName;
    QString senderAddress;
};

Fetched FetchedAt(MapiMessages &set, int index)
{
    set.SetMsgIndex(index);
    return Fetched{set.MsgID(), set.MsgSubject(), set.MsgDateReceived(), set.MsgRead(), set.MsgOrigDisplayName(),
                   set.MsgOrigAddress()};
}

// True when adding every message of the fetch anew would give the collection as it is.
bool Unchanged(MapiMessages &set, const Messages &messages)
{
    if (set.MsgCount() != messages.Count())
        return false;
    for (int i = 0; i < set.MsgCount(); ++i) {
        const Fetched m = FetchedAt(set, i);
        if (!messages.Item(i + 1)->Matches(m.id, m.subject, m.received, m.read, m.senderName, m.senderAddress))
            return false;
    }
    return true;
}

} // namespace

InboxFetch RebuildMessages()
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    set.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
    // Fetched before the collection is cleared: a mail system that cannot be reached leaves
    // the messages of the last fetch in place.
    set.Fetch();
    Messages &messages = Messages::shared();
    // An unchanged inbox keeps its objects: making them anew would give the same collection,
    // and polling would cost a new object for every message each time.
    if (Unchanged(set, messages))
        return InboxFetch{messages.UnreadCount(), true};
    messages.Clear();
    int unread = 0;
    for (int i = 0; i < set.MsgCount(); ++i) {
        const Fetched m = FetchedAt(set, i);
        messages.Add(m.id, m.subject, m.received, m.read, m.senderName, m.senderAddress);
        unread += m.read ? 0 : 1;
    }
    return InboxFetch{unread, false};
}

void CountInboxMessages(int &total, int &unread)
{
    total = Messages::shared().Count();
    unread = Messages::shared().UnreadCount();
}

std::shared_ptr<Message> FindInboxMessage(const QString &id)
{
    return Messages::shared().Item(id);
}

QString GetNoteText(const QString &id)
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        if (SelectFetched(set, id))
            return set.MsgNoteText();
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Getting Message Text\r\n\r\n") + error.description(), MsgBoxStyle::Exclamation,
               QStringLiteral("GetNoteText Error"));
    }
    return {};
}
