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

// True when adding every message of the fetch anew would give the collection as it is. A
// message keeps its received date while it keeps its identifier, so the dates need no look.
bool Unchanged(MapiMessages &set, const Messages &messages)
{
    if (set.MsgCount() != messages.Count())
        return false;
    for (int i = 0; i < set.MsgCount(); ++i) {
        set.SetMsgIndex(i);
        if (!messages.Item(i + 1)->Matches(set.MsgID(), set.MsgSubject(), set.MsgRead(), set.MsgOrigDisplayName(),
                                           set.MsgOrigAddress()))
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
        set.SetMsgIndex(i);
        const bool read = set.MsgRead();
        messages.Add(set.MsgID(), set.MsgSubject(), set.MsgDateReceived(), read, set.MsgOrigDisplayName(),
                     set.MsgOrigAddress());
        unread += read ? 0 : 1;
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

namespace {

QString ReadFetchedNoteText(const QString &id, QString (MapiMessages::*read)())
{
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    try {
        if (SelectFetched(set, id))
            return (set.*read)();
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Getting Message Text\r\n\r\n") + error.description(), MsgBoxStyle::Exclamation,
               QStringLiteral("GetNoteText Error"));
    }
    return {};
}

} // namespace

QString GetNoteText(const QString &id)
{
    return ReadFetchedNoteText(id, &MapiMessages::MsgNoteText);
}

QString PeekNoteText(const QString &id)
{
    return ReadFetchedNoteText(id, &MapiMessages::PeekMsgNoteText);
}
