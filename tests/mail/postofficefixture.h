#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "mail/mapi/mailprompts.h"
#include "mail/mapi/mapimessages.h"
#include "mail/mapi/mapisession.h"
#include "mail/mapi/profiles.h"

// Answers the mail system's dialogs from a script and records how often each was shown.
class ScriptedMailPrompts : public MailPrompts
{
public:
    std::optional<LogonChoice> logon(const QList<MailProfile> &profiles, const QString &current,
                                     bool, const QString &problem) override
    {
        ++logons;
        lastProfiles = profiles;
        lastCurrent = current;
        lastProblem = problem;
        return logonAnswer;
    }
    std::optional<QList<AddressEntry>> addressBook(const QList<AddressEntry> &book, const QStringList &) override
    {
        ++addressBooks;
        if (!pickNames)
            return std::nullopt;
        QList<AddressEntry> chosen;
        for (const QString &name : *pickNames) {
            for (const AddressEntry &entry : book) {
                if (entry.displayName == name)
                    chosen.append(entry);
            }
        }
        return chosen;
    }

    std::optional<LogonChoice> logonAnswer;     // none: cancel
    std::optional<QStringList> pickNames;       // none: cancel
    int logons = 0;
    int addressBooks = 0;
    QList<MailProfile> lastProfiles;
    QString lastCurrent;
    QString lastProblem;
};

// One signed-on user of the post office: a session and the phone message set on it.
struct MailUser {
    MapiSession session;
    MapiMessages messages;
};

// A post office in a temporary folder with a profile per user (named after the mailbox).
class PostOfficeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QFile::remove(ProfilesPath());  // each test starts without profiles, also when run in one process
        postOffice = m_folder.path() + QStringLiteral("/postoffice");
        auto scripted = std::make_unique<ScriptedMailPrompts>();
        prompts = scripted.get();
        m_previous = InstallMailPrompts(std::move(scripted));
    }
    void TearDown() override
    {
        users.clear();
        InstallMailPrompts(std::move(m_previous));
    }

    void addProfile(const QString &mailbox, const QString &displayName)
    {
        ASSERT_TRUE(SaveProfileValue(mailbox, QStringLiteral("Kind"), QStringLiteral("postoffice")));
        ASSERT_TRUE(SaveProfileValue(mailbox, QStringLiteral("PostOffice"), postOffice));
        ASSERT_TRUE(SaveProfileValue(mailbox, QStringLiteral("Mailbox"), mailbox));
        ASSERT_TRUE(SaveProfileValue(mailbox, QStringLiteral("DisplayName"), displayName));
    }

    // Signs the user on (adding them to the address book on the first logon).
    MailUser &signOn(const QString &mailbox, const QString &displayName)
    {
        addProfile(mailbox, displayName);
        auto user = std::make_unique<MailUser>();
        user->session.SetLogonUI(false);
        user->session.SetUserName(mailbox);
        user->session.SignOn();
        user->messages.SetSessionID(user->session.SessionID());
        MailUser &result = *user;
        users[mailbox] = std::move(user);
        return result;
    }

    QString maildir(const QString &mailbox) const { return postOffice + QLatin1Char('/') + mailbox; }

    QStringList filesIn(const QString &mailbox, const QString &folder) const
    {
        return QDir(maildir(mailbox) + QLatin1Char('/') + folder).entryList(QDir::Files);
    }

    QString postOffice;
    ScriptedMailPrompts *prompts = nullptr;
    std::map<QString, std::unique_ptr<MailUser>> users;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<MailPrompts> m_previous;
};

// Sends one message through a message set the way the mail link does.
inline void SendTo(MapiMessages &messages, const QStringList &names, const QString &subject,
                   const QString &noteText, const QString &messageClass)
{
    messages.Compose();
    for (const QString &name : names) {
        messages.SetRecipIndex(messages.RecipCount());
        messages.SetRecipDisplayName(name);
        messages.ResolveName();
        messages.SetRecipType(1);
    }
    messages.SetMsgSubject(subject);
    messages.SetMsgNoteText(noteText);
    messages.SetMsgType(messageClass);
    messages.Send(false);
}
