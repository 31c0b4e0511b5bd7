#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <vector>

#include "callerfixture.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "officewindow.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "sqlitecommand.h"
#include "windowuser.h"

// Bob's program on the post office he shares with Ann, with its real main window, and a folder
// of the test's for the message log and the caller file. A new message beeps on a sound card of
// the test's and puts up no pop-up, which would take the keys from the slip.
class SlipFixture : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        OfficeWindowFixture::SetUp();
        Settings::shared().SetPopup(false);
    }
    void TearDown() override
    {
        window.reset();
        CloseLogDatabase();
        CloseCallerDatabase();
        OfficeWindowFixture::TearDown();
    }

    // The note text of the only phone message in Bob's mail store.
    QString stored()
    {
        MapiMessages &set = bobElsewhere().messages;
        if (set.MsgCount() != 1) {
            ADD_FAILURE() << set.MsgCount() << " phone messages in the store";
            return {};
        }
        set.SetMsgIndex(0);
        return set.MsgNoteText();
    }

    // Message logging on, into a new log file of the test's.
    void logInto()
    {
        ASSERT_TRUE(CreateLogDatabase(logFile()));
        Settings::shared().SetMessageLog(logFile());
        Settings::shared().SetMessageLogEnabled(true);
    }
    QString logFile() const { return m_files.filePath(QStringLiteral("msglog.mdb")); }
    // The records of the log file, "ID|Caller|To", as another program reads them.
    QStringList logged() const
    {
        return Sqlite3(logFile(), QStringLiteral("SELECT ID, Caller, \"To\" FROM Messages ORDER BY ID"));
    }

    // Caller search on, over a new caller file of the test's holding these callers.
    void callersIn(const std::vector<StoredCaller> &callers)
    {
        ASSERT_TRUE(MakeCallerFile(callerFile(), callers));
        Settings::shared().SetCallerEnabled(true);
    }
    QString callerFile() const { return m_files.filePath(QStringLiteral("rgwell.mdb")); }
    // The callers of the file; the program lets it go first, since it holds it for itself alone.
    std::vector<StoredCaller> callers() const
    {
        CloseCallerDatabase();
        return CallersIn(callerFile());
    }

    // The return receipts in Ann's inbox, by subject (the log identifier they answer).
    QStringList annsReceipts()
    {
        QStringList subjects;
        for (const auto &[subject, note] : annsInbox(QStringLiteral("IPC.QVR.RgWellReceipt")))
            subjects << subject;
        return subjects;
    }

    ScriptedSoundScope sound;

private:
    QTemporaryDir m_files;
};
