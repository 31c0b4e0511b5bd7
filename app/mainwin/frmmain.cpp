// The main window's handling of its events: the slip's text and clearing, the status bar, the
// lists and tabs, the keys the window sees first, and its load and unload. The window is built
// in frmmainform.cpp.
#include "mainwin/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

#include <utility>

#include "data/moddata.h"
#include "data/moddatafollowups.h"
#include "data/moddatalog.h"
#include "mail/modmail.h"
#include "mainwin/frmabout.h"
#include "mainwin/listview.h"
#include "mainwin/shutdown.h"
#include "mainwin/statuspanels.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/windowregistry.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "text/modtext.h"

namespace {

const QString AlertsNotLive = QStringLiteral(" - Alerts Not Live");

} // namespace

// ---- Slip ----

QString frmMain::SlipText(int index) const
{
    // Returns the text of a slip box whichever kind it is, and an empty string if the entry is
    // neither kind. Note blocks "a", "" and "b" come out as "a", CR LF, CR LF, "b": the line end
    // goes before each block but the first, so none is added at the end.
    if (auto *line = qobject_cast<QLineEdit *>(tbMsg[index]))
        return line->text();
    if (auto *note = qobject_cast<QPlainTextEdit *>(tbMsg[index])) {
        // The program hands a note on with CR LF line ends. The blocks' own texts keep what
        // toPlainText() would change (no-break spaces, line separators).
        QString text;
        for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next()) {
            if (block != note->document()->begin())
                text += QStringLiteral("\r\n");
            text += block.text();
        }
        return text;
    }
    return {};
}

void frmMain::SetSlipText(int index, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(tbMsg[index])) {
        line->setText(text);
    } else if (auto *note = qobject_cast<QPlainTextEdit *>(tbMsg[index])) {
        m_settingSlipText = true;
        note->setPlainText(text);
        m_settingSlipText = false;
    }
}

// The tag is a dynamic property of the widget, under the same name that SetTag uses. A widget that
// never got one gives an empty string.
QString frmMain::Tag(const QWidget *control)
{
    return control->property("Tag").toString();
}

void frmMain::SetTag(QWidget *control, const QString &tag)
{
    control->setProperty("Tag", tag);
}

void frmMain::SetBorderPicture(int index)
{
    imgBorder->setPixmap(imglstBorders.picture(index).pixmap(imglstBorders.imageSize()));
}

void frmMain::ClearMessageText()
{
    CallerSearchArmed = false;
    for (int i = 1; i <= 7; ++i)
        SetSlipText(i, QString());
    FillingSlip = true;
    for (int i = 0; i <= 9; ++i) {
        chMsg[i]->setChecked(false);
        if (i >= 6)
            chMsg[i]->setEnabled(false);
    }
    FillingSlip = false;
    laBy->clear();
    cbForward->setEnabled(false);
    chkReturnReceipt->setChecked(false);
    lblReceiptStatus->clear();
    SetTag(lblReceiptStatus, QStringLiteral("0"));
    if (cmdHistory)
        HideHistoryButton();
    m_slipTyped = false;
}

void frmMain::ClearMessage()
{
    ClearMessageText();
    cmdIgnore->hide();
    lblReceiptStatus->show();
    // ItemClick returns at once while this is set, so that clearing the selection cannot open a
    // message into the slip just emptied. MessageID goes last, so no earlier message's ID stays
    // with the empty slip.
    SuppressItemClick = true;
    lvMsgs->clearSelection();
    SuppressItemClick = false;
    MessageID.clear();
}

// ---- Status bar ----

void frmMain::RefreshMsgCount()
{
    int total = 0;
    int unread = 0;
    CountInboxMessages(total, unread);
    // After a failed fetch the counts are those of the last good one: the panel tells why
    // instead, until a fetch gets through. A watch on the inbox that is down is told too: new
    // messages then wait for Get Messages or the next check. The tooltip has the reason in full.
    const QString alertsDown = AlertsDownReason();
    QString text = QStringLiteral("%1 Pending Messages, %2 Unread").arg(total).arg(unread);
    if (!m_fetchFailure.isEmpty())
        text = QStringLiteral("Cannot Get Messages - ") + m_fetchFailure;
    else if (!alertsDown.isEmpty())
        text += AlertsNotLive;
    StatusBar1->SetPanelText(PanelKey::Pending, text);
    StatusBar1->setToolTip(!m_fetchFailure.isEmpty() ? m_fetchFailure
                           : alertsDown.isEmpty()    ? QString()
                                                     : QStringLiteral("New phone messages are not alerted as they arrive: %1. "
                                                                      "Ringwell tries again by itself; Get Messages looks at once.")
                                                           .arg(alertsDown));
    ShowCountsInTray(total, unread);
}

void frmMain::UpdateStatusBar()
{
    // A stored value that does not read as a Boolean counts as off.
    bool logOn = false;
    bool callerOn = false;
    try {
        logOn = Settings::shared().MessageLogEnabled();
    } catch (const SettingsError &) {
    }
    try {
        callerOn = Settings::shared().CallerEnabled();
    } catch (const SettingsError &) {
    }
    StatusBar1->SetPanelText(PanelKey::Log, logOn ? QStringLiteral("Message Log - ON") : QStringLiteral("Message Log - OFF"));
    StatusBar1->SetPanelEnabled(PanelKey::Log, logOn);
    StatusBar1->SetPanelText(PanelKey::Caller, callerOn ? QStringLiteral("Caller Search - ON") : QStringLiteral("Caller Search - OFF"));
    StatusBar1->SetPanelEnabled(PanelKey::Caller, callerOn);
}

void frmMain::PanelClick(const QString &key)
{
    Settings &settings = Settings::shared();
    try {
        if (key == PanelKey::Caller) {
            if (settings.CallerEnabled()) {
                CloseCallerDatabase();
                settings.SetCallerEnabled(false);
            } else {
                OpenCallerDatabase();
                if (CallerDbOpen())
                    settings.SetCallerEnabled(true);
            }
        } else if (key == PanelKey::Log) {
            settings.SetMessageLogEnabled(!settings.MessageLogEnabled());
        } else {
            return;
        }
    } catch (const SettingsError &) {
        // The stored switch cannot be read or written: it stays as it was.
    }
    UpdateStatusBar();
}

void frmMain::StatusBarToggle(bool shown)
{
    try {
        // The bar is shown or hidden even if the choice cannot be stored; it is then just not
        // remembered.
        Settings::shared().SetStatusBar(shown);
    } catch (const SettingsError &) {
    }
    StatusBar1->setVisible(shown);
    mnuStatusBar->setChecked(shown);
    // Showing or hiding the bar changes the room for the controls without changing the window's
    // size, so no resize event of the window can be counted on to do this.
    FormResize();
}

// ---- Lists and tabs ----

QString frmMain::GetSelectedMsgKey() const
{
    return lvMsgs->SelectedKeys().value(0);
}

void frmMain::ColumnClick(int column)
{
    // A second click on the same column turns the order round; a click on another column sorts by
    // that one and keeps the order in force. If the last column was 1, a click on 3 sorts by key 2
    // in the present order, and the next click on 3 reverses it.
    if (column == m_lastSortColumn)
        lvMsgs->SetSortOrder(lvMsgs->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        m_lastSortColumn = column;
    lvMsgs->SetSortKey(column - 1);
    lvMsgs->SetSorted(true);
}

void frmMain::ItemClick()
{
    if (SuppressItemClick || lvMsgs->topLevelItemCount() == 0)
        return;
    OpenSelectedMessage();
}

QString frmMain::tabKey(int index) const
{
    return tabMessages->tabBar()->tabData(index).toString();
}

bool frmMain::IsLogTab(const QString &key)
{
    return key == TabKey::ReceiptRequested || key == TabKey::MessageLog || key == TabKey::OpenCalls;
}

QString frmMain::SelectedTabKey() const
{
    return tabKey(tabMessages->currentIndex());
}

void frmMain::SelectTab(const QString &key)
{
    // The work of the switch happens in the currentChanged handler, inside setCurrentIndex. If the
    // tab is already selected there is no signal, so the slip is not cleared; an unknown key
    // changes nothing.
    for (int i = 0; i < tabMessages->count(); ++i) {
        if (tabKey(i) == key) {
            tabMessages->setCurrentIndex(i);
            return;
        }
    }
}

void frmMain::TabBeforeClick(int leaving)
{
    if (IsLogTab(tabKey(leaving)))
        CloseLogView(*dataLog);
}

void frmMain::TabClick()
{
    ClearMessage();
    const QString key = SelectedTabKey();
    QAction *save = ToolbarButton(QStringLiteral("Save"));
    if (key == TabKey::Pending) {
        lvMsgs->show();
        dblstMessages->hide();
        save->setEnabled(true);
    } else if (IsLogTab(key)) {
        dblstMessages->show();
        lvMsgs->hide();
        QCoreApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (key == TabKey::ReceiptRequested)
            ShowReceiptRequested(*dataLog);
        else if (key == TabKey::OpenCalls)
            ShowOpenCalls(*dataLog);
        else if (m_found)
            m_foundCount = ShowFoundMessages(*dataLog, *std::exchange(m_found, std::nullopt));
        else
            ShowMessageLog(*dataLog);
        dblstMessages->setFocus();
        QApplication::restoreOverrideCursor();
        save->setEnabled(false);
    }
}

void frmMain::AltTabKey(int key)
{
    if (key == Qt::Key_P) {
        SelectTab(TabKey::Pending);
        lvMsgs->setFocus();
    } else {
        SelectTab(key == Qt::Key_I ? TabKey::ReceiptRequested : key == Qt::Key_B ? TabKey::OpenCalls
                                                                                 : TabKey::MessageLog);
        dblstMessages->setFocus();
    }
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (SlipEvent(watched, event))
        return true;
    // Enter on a pending message opens it, as a click does.
    if (watched == lvMsgs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The entry with the focus is the one opened, also when the list just got the
            // focus and nothing is selected yet.
            if (QTreeWidgetItem *current = lvMsgs->currentItem(); current && !current->isSelected())
                lvMsgs->setCurrentItem(current);
            ItemClick();
            return true;
        }
    }
    // The window sees every key first: Alt+P, Alt+I, Alt+M and Alt+B pick a tab whichever control
    // has the focus, before any control or shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool tabKey = key->modifiers() == Qt::AltModifier
            && (key->key() == Qt::Key_P || key->key() == Qt::Key_I || key->key() == Qt::Key_M || key->key() == Qt::Key_B);
        if (tabKey && widget && widget->window() == this) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                AltTabKey(key->key());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::GetMessages()
{
    ForceDelivery(internalWinId());
    FetchPhoneMessages(true, std::nullopt);
    CheckReturnReceiptsIntoLog();
    TakeFollowUps();
}

void frmMain::HelpContents()
{
    ShowHelpContents(this);
}

void frmMain::ShowAbout()
{
    frmAbout about(this);
    // exec() returns only when the box is closed, so the box can live on the stack.
    about.exec();
}

// ---- Load, unload, resize ----

void frmMain::FormLoad()
{
    m_pokeHandle = Windows().registerTextBox(txtPoke);
    SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), NumberWithSignSpace(m_pokeHandle));

    lvMsgs->SetImageLists(&imglstLarge, &imglstSmall);
    // A pixel position turned into whole twips and back is the same pixel.
    dblstMessages->move(lvMsgs->pos());
    dblstMessages->hide();

    bool statusBar = true;
    try {
        statusBar = Settings::shared().StatusBar();
    } catch (const SettingsError &) {
    }
    if (!statusBar) {
        StatusBar1->hide();
        mnuStatusBar->setChecked(false);
    }
    RestorePlacement();
    Timer1->start();
}

void frmMain::FormUnload()
{
    // Lets the steps below run once only. The flag is set before any of them, so if ShutDown leads
    // to another close of this window, the second call returns here, and the destructor also knows
    // that the text box is no longer registered.
    if (m_unloaded)
        return;
    m_unloaded = true;
    SavePlacement();
    // The stored handle is reset before the box is unregistered, so the settings do not name a
    // handle that the registry has already dropped.
    SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("0"));
    Windows().unregisterTextBox(m_pokeHandle);
    m_pokeHandle = 0;
    Timer1->stop();
    QuitHelp(this);
    ShutDown();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Whoever closes the window is asked about the slip being written; the program ending on a
    // signal or with the desktop session closes without waiting for an answer.
    if (!m_unloaded && !ShutDownUnderWay() && !qApp->isSavingSession() && !ComposedSlipMayGo()) {
        event->ignore();
        return;
    }
    FormUnload();
    event->accept();
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}
