#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/modmail.h"
#include "officefixture.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

// Bob, the program's user, signed on with a message log of his own; Ann and Cy send to him.
class LoggingOffice : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        cy = &signOn(QStringLiteral("cy"), QStringLiteral("Cy Dunn"));
        ASSERT_TRUE(LogonMail());
        path = logFolder.filePath(QStringLiteral("msglog.mdb"));
        Settings::shared().SetMessageLog(path);
        Settings::shared().SetMessageLogEnabled(true);
        ASSERT_TRUE(CreateLogDatabase(path));
    }
    void TearDown() override
    {
        CloseLogDatabase();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    // Logs a slip of Dana Ruiz's to `to`, as the composer does; its record number.
    static qint32 log(const QString &to, bool receipt = false, const QString &takenBy = {})
    {
        LogSlip slip;
        slip.date = QStringLiteral("5/14/96");
        slip.time = QStringLiteral("2:35 PM");
        slip.to = to;
        slip.caller = QStringLiteral("Dana Ruiz");
        slip.receiptRequested = receipt;
        slip.takenBy = takenBy;
        QString errorText;
        return LogMessage(slip, errorText);
    }

    // Subjects of the messages of that class waiting in Bob's inbox, in the inbox's order.
    QStringList waiting(const QString &type)
    {
        MapiMessages &set = bobElsewhere().messages;
        set.SetFetchMsgType(type);
        set.Fetch();
        QStringList subjects;
        for (int i = 0; i < set.MsgCount(); ++i) {
            set.SetMsgIndex(i);
            subjects << set.MsgSubject();
        }
        set.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        return subjects;
    }

    MailUser *cy = nullptr;
    QTemporaryDir logFolder;
    QString path;
    ScriptedBoxesScope scope;
};
