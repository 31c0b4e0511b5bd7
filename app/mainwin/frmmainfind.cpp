// Finding in the message log from the Edit menu, and the earlier calls from the caller on the
// slip; both list what they find on the log tab.
#include <QApplication>
#include <QPushButton>

#include "data/datevalue.h"
#include "data/frmfind.h"
#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/logsearch.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

const QString FindTitle = QStringLiteral("Find");

// The log file named in the settings, when there is one; no box, no file made.
QString ExistingLogFile()
{
    try {
        const QString path = Settings::shared().MessageLog();
        return path.isEmpty() || DatabaseMissing(path) ? QString() : path;
    } catch (const SettingsError &) {
        return {};
    }
}

// The hourglass over work on the log file, which the first search may make long.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace

void frmMain::FindInLog()
{
    const QString path = ExistingLogFile();
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("There is no message log to search yet."), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, FindTitle);
        return;
    }
    // A log an older copy made gets its index now, once.
    try {
        Hourglass busy;
        AddLogSearchIndex(path);
    } catch (const JetError &error) {
        MsgBox(QStringLiteral("The Message Log Cannot Be Searched.\r\n\r\n") + error.description(),
               MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, FindTitle);
        return;
    }
    frmFind form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    ShowFound(FoundMessagesQuery(form.Search()));
}

void frmMain::ShowFound(const FoundQuery &query)
{
    m_found = query;
    m_foundCount = -1;
    // The log tab draws it, as it draws the whole log.
    if (SelectedTabKey() == TabKey::MessageLog)
        TabClick();
    else
        SelectTab(TabKey::MessageLog);
    m_found.reset();
    if (m_foundCount == 0)
        MsgBox(QStringLiteral("No logged message matches the search."), MsgBoxStyle::OkOnly | MsgBoxStyle::Information, FindTitle);
}

void frmMain::ShowCallerHistory(bool logged)
{
    HideHistoryButton();
    const QString path = ExistingLogFile();
    if (path.isEmpty())
        return;
    CallerHistory history;
    history.caller = SlipText(4);
    history.phone = SlipText(6);
    if (const auto sent = DateValue(SlipText(1) + QLatin1Char(' ') + SlipText(2)))
        history.before = *sent;
    // A received message's log ID is the sender's: only a logged record's names this log.
    if (logged)
        history.exceptId = LogRecordNumber(Tag(tbMsg[1])).value_or(0);
    int count = 0;
    try {
        Hourglass busy;
        count = EarlierCalls(path, history);
    } catch (const JetError &) {
        // The count is a hint: a log that cannot be read now shows none, and says why when
        // the user opens it or searches it.
        return;
    }
    if (count == 0)
        return;
    m_history = history;
    const QString text = count == 1 ? QStringLiteral("1 earlier call") : QStringLiteral("%1 earlier calls").arg(count);
    cmdHistory->setText(text);
    cmdHistory->setAccessibleName(text + QStringLiteral(" from this caller or number"));
    tabMessages->setCornerWidget(cmdHistory, Qt::TopRightCorner);
    cmdHistory->show();
}

void frmMain::HideHistoryButton()
{
    tabMessages->setCornerWidget(nullptr, Qt::TopRightCorner);
    cmdHistory->hide();
}
