// The pending list: fetching the inbox's phone messages and drawing the list from Messages.
#include <QTime>

#include "mail/messages.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/messagebox.h"
#include "platform/systemformats.h"
#include "mainwin/notifications.h"
#include "text/modtext.h"

namespace {

// What the list shows of one message.
struct PendingEntry {
    QString name;
    QString phone;
    QString date;
    QString received;  // YYYY/MM/DD HH:MM, which sorts as the time it reads
    int icon = 1;  // 1 unread, 2 unread and urgent, 3 read, 4 read and urgent
};

// The received time ("2:30 P") in the user's short time format; a text that is no such time
// stays as it is.
QString ShortTime(const QString &timeReceived)
{
    const QStringList parts = timeReceived.split(QLatin1Char(' '));
    if (parts.size() != 2 || (parts[1] != QLatin1String("A") && parts[1] != QLatin1String("P")))
        return timeReceived;
    const QTime clock = QTime::fromString(parts[0], QStringLiteral("h:mm"));
    if (!clock.isValid() || clock.hour() < 1 || clock.hour() > 12)
        return timeReceived;
    const int hour = clock.hour() % 12 + (parts[1] == QLatin1String("P") ? 12 : 0);
    return DisplayLocale().toString(QTime(hour, clock.minute()), QLocale::ShortFormat);
}

// The subject is "PHONE: ", "! " when urgent, the caller's name, a TAB and the phone number.
PendingEntry PendingEntryOf(const Message &message)
{
    PendingEntry entry;
    QString rest = message.Subject.mid(7);
    const bool urgent = rest.startsWith(QLatin1Char('!'));
    if (urgent)
        rest = rest.mid(2);
    int start = 1;
    entry.name = NextToken(start, rest, QStringLiteral("\t"));
    if (entry.name.size() < rest.size())
        entry.phone = rest.mid(entry.name.size() + 1);
    entry.date = message.DateReceived() + QStringLiteral("    ") + ShortTime(message.TimeReceived());
    entry.received = message.DateTimeReceived();
    entry.icon = (message.Read ? 3 : 1) + (urgent ? 1 : 0);
    return entry;
}

// True when some message of the collection has no item in the list. The list holds each
// message once, so with as many items as messages it is enough that every item has its message.
bool ListDiffers(const ListView &list, const Messages &messages)
{
    if (list.topLevelItemCount() != messages.Count())
        return true;
    try {
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            messages.Item(ListView::Key(list.topLevelItem(i)));
    } catch (const MessageError &) {
        return true;
    }
    return false;
}

} // namespace

void frmMain::FetchPhoneMessages(bool force, std::optional<bool> quiet)
{
    int total = 0;
    int unreadBefore = 0;
    CountInboxMessages(total, unreadBefore);
    InboxFetch fetched;
    try {
        fetched = RebuildMessages();
    } catch (const AppError &error) {
        // The list keeps what it shows; the status bar says why it may be out of date, in
        // full in its tooltip, since a path or a server name rarely fits the panel.
        m_fetchFailure = error.description();
        RefreshMsgCount();
        return;
    }
    const bool recovered = !m_fetchFailure.isEmpty();
    m_fetchFailure.clear();
    WatchAgainIfDown();

    // Looking up every item costs more than the fetch of an unchanged inbox itself: a list
    // that matched a collection left as it was still matches it.
    const Messages &messages = Messages::shared();
    const bool stillMatches = fetched.kept && m_listMatched && lvMsgs->topLevelItemCount() == messages.Count();
    if (force || (!stillMatches && ListDiffers(*lvMsgs, messages))) {
        PendingListBusy = true;
        ShowPendingList();
        PendingListBusy = false;
    } else if (recovered) {
        RefreshMsgCount();
    }
    m_listMatched = lvMsgs->topLevelItemCount() == messages.Count();
    if (quiet.value_or(false))
        return;
    // New messages are told by a grown unread count, not by their identifiers.
    if (fetched.unread > unreadBefore) {
        try {
            Alerts().NotifyNewMessages();
        } catch (const std::exception &) {
            // An alert that fails changes nothing of the fetch.
        }
    }
}

void frmMain::ShowPendingList()
{
    const QString selected = GetSelectedMsgKey();
    try {
        lvMsgs->clear();
        const Messages &messages = Messages::shared();
        for (int i = 1; i <= messages.Count(); ++i) {
            const std::shared_ptr<Message> message = messages.Item(i);
            const PendingEntry entry = PendingEntryOf(*message);
            QTreeWidgetItem *item = lvMsgs->AddItem(message->ID(), entry.name, entry.icon);
            lvMsgs->SetSubItem(item, 1, entry.phone);
            // The column shows a date and a time of the user's formats, which sort as neither.
            lvMsgs->SetSubItem(item, 2, entry.date, entry.received);
        }
        // Items went into their sorted places as they were added.
        if (!lvMsgs->Sorted())
            lvMsgs->SetSorted(true);
        RefreshMsgCount();
        if (QTreeWidgetItem *item = selected.isEmpty() ? nullptr : lvMsgs->ItemByKey(selected))
            lvMsgs->setCurrentItem(item);
    } catch (const AppError &error) {
        MsgBox(QStringLiteral("Error Displaying Pending Message List\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, QStringLiteral("Display Messages Error"));
    }
}

void frmMain::watchPendingList()
{
    // Sorting moves items but keeps them; anything else may change which messages are listed.
    QAbstractItemModel *items = lvMsgs->model();
    const auto changed = [this] { m_listMatched = false; };
    connect(items, &QAbstractItemModel::rowsInserted, this, changed);
    connect(items, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(items, &QAbstractItemModel::modelReset, this, changed);
    connect(items, &QAbstractItemModel::dataChanged, this, changed);
}
