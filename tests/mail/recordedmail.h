#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

#include <optional>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/postofficebackend.h"

// The post office, with what a test cannot see or make happen on it: how often the program
// asked it to download waiting mail and which classes of message it fetched, a mail system
// that refuses the download or gives one message twice, and one that tells each change of the
// inbox on its own. Profiles of kind "recorded" use it.
class RecordedMail : public MailBackend
{
public:
    struct Record {
        int opened = 0;
        int closed = 0;
        int downloads = 0;
        QStringList fetched;  // the message class of each fetch, in order
        std::optional<Qt::CursorShape> cursorAtDownload;  // the pointer while it downloaded
        std::optional<QString> refuseDownload;            // the mail system's description
        bool repeatFirst = false;                         // a fetch gives the first message twice
        std::optional<std::int64_t> sendFails;            // the error number a send fails with
        InboxWatchCalls watch;                            // what the last watch on the inbox tells
    };
    static Record &record()
    {
        static Record shared;
        return shared;
    }

    static void Register()
    {
        RegisterBuiltInBackends();
        RegisterBackendKind(QStringLiteral("recorded"), BackendKind{false, [](const MailProfile &profile, const SecretBytes &password) {
                                return std::unique_ptr<MailBackend>(new RecordedMail(PostOfficeBackend::open(profile, password)));
                            }});
    }

    explicit RecordedMail(std::unique_ptr<MailBackend> office) : m_office(std::move(office)) { ++record().opened; }
    ~RecordedMail() override { ++record().closed; }

    AddressEntry self() const override { return m_office->self(); }
    void downloadMail() override
    {
        ++record().downloads;
        const QCursor *cursor = QGuiApplication::overrideCursor();
        record().cursorAtDownload = cursor ? std::optional(cursor->shape()) : std::nullopt;
        if (record().refuseDownload)
            throw MailError(MailErrorNumber::Failure, *record().refuseDownload);
    }
    QList<MessageHeader> fetch(const QString &messageClass) override
    {
        record().fetched << messageClass;
        QList<MessageHeader> found = m_office->fetch(messageClass);
        if (record().repeatFirst && !found.isEmpty())
            found.insert(1, found.first());
        return found;
    }
    QString readNoteText(const QString &id, bool markRead) override { return m_office->readNoteText(id, markRead); }
    void send(const OutgoingMessage &message) override
    {
        if (record().sendFails)
            throw MailError(*record().sendFails, QStringLiteral("The mail system did not take the message"));
        m_office->send(message);
    }
    QString save(const QString &id, const OutgoingMessage &message) override { return m_office->save(id, message); }
    void remove(const QString &id) override { m_office->remove(id); }
    QList<AddressEntry> addressBook() override { return m_office->addressBook(); }
    std::unique_ptr<InboxWatch> watchInbox(InboxWatchCalls calls) override
    {
        record().watch = calls;
        return m_office->watchInbox(std::move(calls));
    }

private:
    std::unique_ptr<MailBackend> m_office;
};
