#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct MailProfile;
class SecretBytes;

// One entry of a mail system's address book.
struct AddressEntry {
    QString name;         // the mailbox name (post office) or the mail address
    QString displayName;
    QString address;      // what goes into the To: header
};

// A display name fit for a header or the address book: control characters (line breaks, TABs)
// become blanks, so that no name can start a header line of its own.
QString CleanDisplayName(const QString &name);

// A single mail address as a profile or a header names one (local part, "@", domain), with
// nothing around it that could make it two.
bool LooksLikeMailAddress(const QString &text);

// A recipient of a message being composed.
struct MailRecipient {
    QString displayName;
    QString address;      // empty until resolved
    int type = 1;         // 1 = primary ("To")
};

// What a fetch gives for each message of the class asked for.
struct MessageHeader {
    QString id;
    QString subject;
    QDateTime received;
    bool read = false;
    QString originatorName;     // as the message gives it: empty when the sender gave none
    QString originatorAddress;
    QString messageClass;
};

// A message to deliver or to store in place of another.
struct OutgoingMessage {
    QString subject;
    QString noteText;
    QString messageClass;
    QList<MailRecipient> recipients;
};

// A watch on the inbox, set up by a mail system that can tell of changes as they happen. It
// tells for as long as it lives.
class InboxWatch
{
public:
    virtual ~InboxWatch() = default;
    // Whether it tells of changes yet: a watch that must first reach a server is not live
    // until it has.
    virtual bool live() const { return true; }
};

// What a watch calls, on the thread that set it up, from the event loop: changed whenever the
// inbox may have changed; live once, when a watch that was not live at first has become so
// (may be empty); lost once, with the reason, when the watch has stopped working or could not
// be set up.
struct InboxWatchCalls {
    std::function<void()> changed;
    std::function<void(const QString &why)> lost;
    std::function<void()> live;
};

// What the mail-system layer needs of a mail system. Each operation throws MailError.
class MailBackend
{
public:
    virtual ~MailBackend() = default;

    // The signed-on user, as the address book names them.
    virtual AddressEntry self() const = 0;
    // Asks the mail system to hand over waiting mail (nothing to do where delivery is direct).
    virtual void downloadMail() {}

    // Every inbox message of that class (all messages for an empty class), read and unread.
    virtual QList<MessageHeader> fetch(const QString &messageClass) = 0;
    // The body of a stored message; markRead: mark it read in the store, else leave its flag.
    virtual QString readNoteText(const QString &id, bool markRead) = 0;
    virtual void send(const OutgoingMessage &message) = 0;
    // Stores subject and note text in place of the stored message with that identifier and
    // gives the identifier it has now: stored messages are never changed in place, so a saved
    // one is a new message of the store.
    virtual QString save(const QString &id, const OutgoingMessage &message) = 0;
    virtual void remove(const QString &id) = 0;

    virtual QList<AddressEntry> addressBook() = 0;
    // Starts watching the inbox; none where the mail system cannot tell of changes. Throws
    // MailError when it could but the watch cannot be set up now.
    virtual std::unique_ptr<InboxWatch> watchInbox(InboxWatchCalls calls);
    // The address book entry a typed name stands for; the default looks it up in addressBook().
    virtual AddressEntry resolve(const QString &name);
};

// Looks a name up the way the address book does: an exact match of a display name or mailbox
// name without regard to case first, then a unique prefix of one of them.
AddressEntry ResolveAgainst(const QList<AddressEntry> &book, const QString &name);

// How a profile of one kind is opened. A backend kind registers itself once; the layer opens
// a profile by its Kind= value and never names a backend.
struct BackendKind {
    bool needsPassword = false;
    std::function<std::unique_ptr<MailBackend>(const MailProfile &, const SecretBytes &password)> open;
};
void RegisterBackendKind(const QString &kind, const BackendKind &backend);
const BackendKind *FindBackendKind(const QString &kind);

// Registers the backends built into the program (once).
void RegisterBuiltInBackends();
