#pragma once

#include <QDir>

#include "mail/mailsession.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "recordedmail.h"

// A post office with two users: Ann, who sends, on a session of her own, and Bob, the
// program's user, whose default profile the program signs on to. Bob's profile goes through
// RecordedMail.
class OfficeFixture : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        RecordedMail::Register();
        RecordedMail::record() = RecordedMail::Record{};
        ann = &signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        addProfile(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("bob"), QStringLiteral("Kind"), QStringLiteral("recorded")));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), QStringLiteral("bob")));
    }

    // Ann sends Bob a phone message.
    void send(const QString &subject, const QString &noteText = QStringLiteral("Please call back."))
    {
        SendTo(ann->messages, {QStringLiteral("Bob Roe")}, subject, noteText, QString::fromUtf16(PhoneMessageClass));
    }

    // Bob's mail on a second session, as another mail program would see it.
    MailUser &bobElsewhere()
    {
        if (!m_elsewhere) {
            m_elsewhere = std::make_unique<MailUser>();
            m_elsewhere->session.SetLogonUI(false);
            m_elsewhere->session.SetUserName(QStringLiteral("bob"));
            m_elsewhere->session.SignOn();
            m_elsewhere->messages.SetSessionID(m_elsewhere->session.SessionID());
            m_elsewhere->messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        }
        m_elsewhere->messages.Fetch();
        return *m_elsewhere;
    }

    // Opens, elsewhere, the phone message with that subject (which marks it read), or deletes it.
    void readElsewhere(const QString &subject) { elsewhere(subject, [](MapiMessages &set) { set.MsgNoteText(); }); }
    void deleteElsewhere(const QString &subject) { elsewhere(subject, [](MapiMessages &set) { set.Delete(); }); }

    // The identifier of the collection's message with that subject; empty when none has it.
    static QString idOf(const QString &subject)
    {
        for (int i = 1; i <= Messages::shared().Count(); ++i) {
            if (Messages::shared().Item(i)->Subject == subject)
                return Messages::shared().Item(i)->ID();
        }
        return {};
    }

    QString bobsMaildir() const { return maildir(QStringLiteral("bob")); }

    MailUser *ann = nullptr;

private:
    template <typename Action>
    void elsewhere(const QString &subject, Action action)
    {
        MapiMessages &set = bobElsewhere().messages;
        for (int i = 0; i < set.MsgCount(); ++i) {
            set.SetMsgIndex(i);
            if (set.MsgSubject() == subject) {
                action(set);
                return;
            }
        }
        ADD_FAILURE() << "no message " << subject.toStdString();
    }

    std::unique_ptr<MailUser> m_elsewhere;
};
