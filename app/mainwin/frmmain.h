#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <array>
#include <optional>

#include "data/logsearch.h"
#include "mainwin/imagelist.h"
#include "phonemsg/phonemessage.h"

struct CallerBoxes;
class DataControl;
class ListView;
class Notifications;
class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class StatusPanels;

// The keys of the tab strip's tabs.
namespace TabKey {
inline const QString Pending = QStringLiteral("Pending");
inline const QString ReceiptRequested = QStringLiteral("ReceiptRequested");
inline const QString MessageLog = QStringLiteral("MessageLog");
inline const QString OpenCalls = QStringLiteral("OpenCalls");
} // namespace TabKey

// The keys of the status bar's three panels.
namespace PanelKey {
inline const QString Pending = QStringLiteral("Pending");
inline const QString Log = QStringLiteral("Log");
inline const QString Caller = QStringLiteral("Caller");
} // namespace PanelKey

// The main window: the message slip above, the pending list and the two log views below,
// toolbar, menus and status bar. Created once; closing it ends the program.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Operations other parts of the program call.
    void ClearMessage();
    void ClearMessageText();
    void RefreshMsgCount();
    void UpdateStatusBar();
    QString GetSelectedMsgKey() const;
    // Draws the pending list anew from Messages, keeping the selected message selected.
    void ShowPendingList();

    // Mail identifier of the inbox message on the slip; empty for a new slip.
    QString MessageID;
    bool SuppressItemClick = false;
    // True while a fetch redraws the pending list: the list's events then open no message.
    bool PendingListBusy = false;
    bool CallerSearchArmed = false;
    bool Forwarding = false;
    int LastListKey = 0;
    // True while a routine ticks or unticks boxes to fill or clear the slip.
    bool FillingSlip = false;
    // Set when the company or phone box changes, cleared by the caller type-ahead after it
    // filled them; sending stores the caller only when it is set.
    bool CallerEdited = false;

    // The slip: text boxes 1 to 6 are single lines, 7 is the note.
    QString SlipText(int index) const;
    void SetSlipText(int index, const QString &text);
    static QString Tag(const QWidget *control);
    static void SetTag(QWidget *control, const QString &tag);

    // The tab strip by key (TabKey).
    QString SelectedTabKey() const;
    void SelectTab(const QString &key);

    // A toolbar button by key; dispatching a key runs its command, a key matching none does
    // nothing.
    QAction *ToolbarButton(const QString &key) const;
    void ToolbarButtonClick(const QString &key);

    // A click on a column header (column 1 to 3).
    void ColumnClick(int column);
    // A click on an entry of the pending list.
    void ItemClick();

    // The window's place and outer size in twips, frame, title bar and menu bar included, as
    // the stored placement and the resize rules count them.
    int Width() const;
    int Height() const;
    void Move(int left, int top, int width, int height);

    // Carries out a command as a later copy hands it over, or as the command line gives it.
    // A command that comes while another runs (inside a message box, say) waits its turn.
    void QueueMailCommand(const QString &CmdStr);
    // Commands handed over while the start-up is under way wait until it has finished; then
    // they run after the one given first (the command line's), in the order they came.
    void HoldMailCommands();
    void RunHeldMailCommands(const QString &first = QString());

    // Handle of the hidden poke box as other copies find it; 0 when it is not reachable.
    qint64 PokeHandle() const { return m_pokeHandle; }

    // Controls, under their designed names.
    QToolBar *toolbarMain = nullptr;
    QLabel *imgBorder = nullptr;
    std::array<QLabel *, 7> laMsg{};          // 0, 2 to 6
    std::array<QWidget *, 8> tbMsg{};         // 1 to 7
    QToolBar *Toolbar1 = nullptr;
    QListWidget *lstRecipients = nullptr;
    std::array<QCheckBox *, 10> chMsg{};
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *laBy = nullptr;
    QPushButton *cbForward = nullptr;
    QCheckBox *chkReturnReceipt = nullptr;
    QLabel *lblReceiptStatus = nullptr;
    QPushButton *cmdIgnore = nullptr;
    // How many earlier calls the log holds from the caller or the number on the slip; a click
    // lists them.
    QPushButton *cmdHistory = nullptr;
    QTabWidget *tabMessages = nullptr;
    ListView *lvMsgs = nullptr;
    QListView *dblstMessages = nullptr;
    DataControl *dataLog = nullptr;
    StatusPanels *StatusBar1 = nullptr;
    QLineEdit *txtPoke = nullptr;
    QTimer *Timer1 = nullptr;
    QAction *mnuStatusBar = nullptr;

    // Image lists: toolbar pictures, list icons (1 unread, 2 unread and urgent, 3 read, 4 read
    // and urgent) large and small, border strips (1 normal, 2 urgent), the arrow.
    ImageList imglstToolbarSmall;
    ImageList imglstLarge;
    ImageList imglstSmall;
    ImageList imglstBorders;
    ImageList imglstArrow;

    // Shows picture 1 or 2 of the border strips.
    void SetBorderPicture(int index);

    // Commands that the toolbar, the menus, the lists and the poke box reach, each in the file
    // of its role (frmmain<role>.cpp). Commands of other rooms (printing, dialling, the log
    // views, the caller file) are called there by their own names.
    void ComposeMessage();
    void SendSlip();
    void pSave();
    void ForwardMessage();
    void OpenSelectedMessage();
    void MatchRecipient();
    void OpenRecipientList();
    void DoMailCommand(const QString &CmdStr);
    void DeleteSelectedMessage();
    void FetchPhoneMessages(bool force, std::optional<bool> quiet);
    void ShowLoggedMessage();
    void IgnoreReceipt();
    // Edit > Find: asks what to find and lists the logged messages found on the log tab.
    void FindInLog();

    // The follow-ups loop (frmmainfollowups.cpp). A follow-up box ticked on a message from a
    // sender's log is due to be told to the sender; TellFollowUps tells those due, at each
    // save and opening, until each has gone once. TakeFollowUps takes the follow-ups of this
    // user's own messages into the log, when return receipts are checked.
    void FollowUpTicked(int box);
    void TellFollowUps();
    void TakeFollowUps();
    // Minutes after which a call still open is overdue; 0 while escalation is off.
    int OverdueMinutes() const;
    // With escalation on, alerts once for each sent call that has become overdue, and again
    // for unread messages every so many minutes. Runs after each check for receipts.
    void EscalateCalls();
    // The recipient's side of it: unread messages alert again once they have waited so long
    // since they were first seen unread, or since the last alert.
    void AlertUnreadAgain(const QDateTime &now, int minutes);

    // The alerts and the polling of this window, made when first needed. Their switches are
    // applied at start, once the mail session is open, and after the preferences.
    Notifications &Alerts();

    // The Get Messages command.
    void GetMessages();
    // Marks in the message log the receipts that have arrived (CheckReturnReceipts).
    void CheckReturnReceiptsIntoLog();
    // Help contents for this window.
    void HelpContents();
    // The About box, shown modally.
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The caller, company and phone boxes, on which caller search works.
    CallerBoxes CallerSlip() const;

    // The building of the window (frmmainform.cpp).
    void buildSlip(QWidget *client);
    void buildLists(QWidget *client);
    void buildToolbar(QWidget *client);
    void buildMenus();
    void buildStatusBar();
    void watchPendingList();

    void FormLoad();
    void FormUnload();
    void FormResize();
    void RestorePlacement();
    void SavePlacement();
    void KeepTitleBarOnScreen();
    int menuHeight(int clientWidth) const;
    // What the outer size adds to the client size, in pixels.
    QSize framePixels(int clientWidth) const;

    // The menu items that show another room's form and take up what it changed
    // (frmmaincommands.cpp).
    void RecipientListItem();
    void DataOptionsItem();
    void PreferencesItem();
    void ExitItem();

    // Finding in the log and the caller's history (frmmainfind.cpp).
    // Lists what the query finds on the log tab, newest first, telling when nothing is found.
    void ShowFound(const FoundQuery &query);
    // Shows on cmdHistory the earlier calls from the slip's caller or number; logged tells a
    // record of the log from a received message.
    void ShowCallerHistory(bool logged);
    void HideHistoryButton();

    void TabBeforeClick(int leaving);
    void TabClick();
    void StatusBarToggle(bool shown);
    void PanelClick(const QString &key);
    void PokeChanged();
    void RunMailCommands();
    // Selects the pending entry with that key and opens it as a click does; false when the
    // list has no such entry.
    bool OpenListedMessage(const QString &key);
    // The window in its normal state, in front, with the focus.
    void BringForward();
    void AltTabKey(int key);

    // The composer (frmmaincomposer.cpp).
    void ConnectComposer();
    // SendSlip's work; true when the mail system took the message.
    bool SendTheSlip();
    // Logs the slip being sent; a log that cannot be written is told and switched off, and 0
    // is the identifier then, so that the slip goes out all the same.
    qint64 LogSentSlip();
    // True when the slip is a new one holding text the user put there, not yet sent.
    bool SlipBeingComposed() const;
    // Asks whether to send or drop such a slip before the window goes; false when it is to
    // stay (the user cancelled, or the send failed).
    bool ComposedSlipMayGo();
    bool SlipEvent(QObject *watched, QEvent *event);
    bool SlipBoxKey(int index, QKeyEvent *key);
    bool RecipientListKey(QKeyEvent *key);
    void RecipientListClick();
    void ShowRecipientList();
    void CallerChanged();
    bool CallerBackspace();
    bool ToBackspace();
    void ActionBoxClick(int index);
    void ShowTickedLook(int index);
    // The viewer (frmmainviewer.cpp): a received message's fields, boxes and receipt state.
    void FillSlip(const PhoneMessage &message);
    // Its text boxes, "Taken By" and the log identifier only (also for a logged record).
    void FillSlipText(const PhoneMessage &message);
    // The slip as a phone message (the note with CR LF line ends), with the log identifier and
    // receipt status given.
    PhoneMessage SlipMessage(const QString &logId, const QString &receiptStatus) const;

    QString tabKey(int index) const;
    // A log tab, whose rows the data control shows.
    static bool IsLogTab(const QString &key);
    // The follow-ups loop's parts (frmmainfollowups.cpp).
    bool SlipFromSendersLog() const;
    QString FollowUpKeyOf(int box) const;
    QVariant LogRowLook(int row, int role, const QString &text);
    // The forward just sent passes its recipients' follow-ups on to the first sender.
    void RelayForwardFollowUps();
    void ShowCountsInTray(int total, int unread);
    // Why alerts do not come as mail arrives, while a watch that should is down; else empty.
    QString AlertsDownReason() const;
    void WatchAgainIfDown();

    qint64 m_pokeHandle = 0;
    Notifications *m_notifications = nullptr;  // a child of this window
    class MailWaitBar *m_mailWait = nullptr;     // installed while this window lives
    // Why the last fetch failed; empty once a fetch succeeds. The status bar shows it.
    QString m_fetchFailure;
    // True from a fetch that found the pending list holding the collection's messages, or drew
    // it, until the list's items change.
    bool m_listMatched = false;
    int m_tabIndex = 0;
    int m_lastSortColumn = 0;
    bool m_pokeBusy = false;
    QStringList m_mailCommands;
    bool m_mailCommandRunning = false;
    bool m_mailCommandsHeld = false;
    bool m_unloaded = false;
    bool m_matchingRecipient = false;
    // The user typed into the slip since it was last emptied or filled.
    bool m_slipTyped = false;
    bool m_settingSlipText = false;
    // Whom the forward under way goes to, as typed.
    QString m_forwardingTo;
    // The log ID the last slip sent went out with; 0 when it was not logged.
    qint64 m_sentLogId = 0;
    // The state each log row shows, read when first drawn, until the rows are read again.
    struct RowState {
        QString text;
        bool overdue = false;
    };
    QHash<int, RowState> m_rowStates;
    // The overdue calls alerted in this run, by record; since when messages are unread.
    QSet<qint64> m_overdueAlerted;
    QDateTime m_unreadSince;
    // A search the log tab shows the next time it is drawn, in place of the whole log; and
    // how many rows it showed there at first (-1: it could not be run).
    std::optional<FoundQuery> m_found;
    int m_foundCount = -1;
    // Whose earlier calls cmdHistory lists.
    CallerHistory m_history;
};

// The colour of an overdue call in the log tabs, beside its icon and the word "Overdue".
inline const QColor OverdueColour{0xb0, 0x00, 0x00};

// A stored placement as the window reads it: left, top, width and height in twips, a size of 0
// standing for the screen's; nothing when the text cannot place the window.
struct Placement {
    int left, top, width, height;
};
std::optional<Placement> ReadPlacement(const QString &stored);
