#include "mainwin/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "data/jet/datacontrol.h"
#include "mainwin/datalist.h"
#include "mainwin/frmabout.h"
#include "mainwin/frmmainlayout.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "text/modtext.h"
#include "platform/formstyle.h"
#include "platform/captionfit.h"
#include "platform/elidedtext.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "platform/windowregistry.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "startup/shutdown.h"

static void InitMainWindowResources()
{
    Q_INIT_RESOURCE(mainwin);
}

using namespace frmMainLayout;

namespace {

constexpr int PollInterval = 60000;

const QString PendingKey = QStringLiteral("Pending");
const QString ReceiptKey = QStringLiteral("ReceiptRequested");
const QString LogKey = QStringLiteral("MessageLog");
const QString CallerPanel = QStringLiteral("Caller");
const QString LogPanel = QStringLiteral("Log");
const QString PendingPanel = QStringLiteral("Pending");
const QString AlertsNotLive = QStringLiteral(" - Alerts Not Live");

struct ToolbarRow {
    const char *key;
    const char *tooltip;
    int picture;  // 0: a separator
    void (frmMain::*command)();
};

constexpr ToolbarRow toolbarRows[] = {
    {"Compose", "Compose Message", 1, &frmMain::ComposeMessage},
    {"Send", "Send Message", 2, &frmMain::SendSlip},
    {nullptr, nullptr, 0, nullptr},
    {"Save", "Save Message", 3, &frmMain::pSave},
    {"Print", "Print Message", 4, &frmMain::PrintCurrentMessage},
    {nullptr, nullptr, 0, nullptr},
    {"Delete", "Delete Message", 5, &frmMain::DeleteSelectedMessage},
    {nullptr, nullptr, 0, nullptr},
    {"GetNew", "Get New Messages", 6, &frmMain::GetMessages},
    {nullptr, nullptr, 0, nullptr},
    {"Dial", "Dial Phone Number", 8, &frmMain::DialPhoneNumber},
    {nullptr, nullptr, 0, nullptr},
    {"Help", "Help", 7, &frmMain::HelpContents},
};

struct TabRow {
    const char *caption;
    const char *key;
    const char *tooltip;
};

constexpr TabRow tabRows[] = {
    {"&Pending Messages", "Pending", "List of Pending Phone Messages"},
    {"Rece&ipt Requested", "ReceiptRequested", "Messages Awaiting Return Receipt"},
    {"&Message Log", "MessageLog", "Log of Messages Sent and Received"},
};

QStringList Resources(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QStringLiteral(":/pictures/") + QLatin1String(name) + QStringLiteral(".svg"));
    return list;
}

// Puts a captioned control in its designed place and fits its caption there.
void PlaceCaption(QWidget *control, int left, int top, int width, int height, const QFont &font)
{
    SetGeometryTwips(control, left, top, width, height);
    FitCaption(control, font);
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    InitMainWindowResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle());
    QIcon programIcon;
    for (int size : {16, 24, 32, 48, 64})
        programIcon.addPixmap(ImageList::Render(QStringLiteral(":/pictures/ringwell.svg"), QSize(size, size)));
    setWindowIcon(programIcon);
    setFont(DesignFont(8.25));
    // The window may be made as small as the user likes; the controls keep their places.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    // The toolbars' pictures are a sixth of an inch, 16 pixels at 96 DPI, drawn afresh at the
    // screen's size so that they stay sharp.
    const int toolbarPicture = TwipsToPixelsX(240, this);
    imglstToolbarSmall = ImageList(Resources({"compose", "send", "save", "print", "delete", "getnew", "help", "dial"}),
                                   QSize(toolbarPicture, toolbarPicture));
    const QStringList listIcons = Resources({"unread", "unreadurgent", "read", "readurgent"});
    imglstLarge = ImageList(listIcons, QSize(32, 32));
    imglstSmall = ImageList(listIcons, QSize(16, 16));
    imglstArrow = ImageList(Resources({"arrow"}), QSize(toolbarPicture, toolbarPicture));

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    buildToolbar(client);
    buildSlip(client);
    buildLists(client);
    buildMenus();
    buildStatusBar();

    txtPoke = new QLineEdit(client);
    txtPoke->setObjectName(QStringLiteral("txtPoke"));
    txtPoke->setGeometry(-2000, -2000, 10, 10);
    txtPoke->setFocusPolicy(Qt::NoFocus);
    txtPoke->hide();
    connect(txtPoke, &QLineEdit::textChanged, this, &frmMain::PokeChanged);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PollInterval);
    connect(Timer1, &QTimer::timeout, this, &frmMain::PollTimer);

    Move(DesignedLeft, DesignedTop, DesignedWidth, DesignedHeight);
    ClearMessage();
    ConnectComposer();
    qApp->installEventFilter(this);
    FormLoad();
}

frmMain::~frmMain()
{
    qApp->removeEventFilter(this);
    // The list empties itself as it goes, after this window is gone.
    lvMsgs->model()->disconnect(this);
    if (!m_unloaded && m_pokeHandle)
        Windows().unregisterTextBox(m_pokeHandle);
}

void frmMain::buildToolbar(QWidget *client)
{
    toolbarMain = new QToolBar(client);
    toolbarMain->setObjectName(QStringLiteral("toolbarMain"));
    toolbarMain->setMovable(false);
    toolbarMain->setFloatable(false);
    toolbarMain->setIconSize(imglstToolbarSmall.imageSize());
    toolbarMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarRow &row : toolbarRows) {
        if (!row.key) {
            toolbarMain->addSeparator();
            continue;
        }
        QAction *button = toolbarMain->addAction(imglstToolbarSmall.picture(row.picture), QLatin1String(row.tooltip));
        const QString key = QLatin1String(row.key);
        button->setObjectName(QStringLiteral("button") + key);
        button->setData(key);
        button->setToolTip(QLatin1String(row.tooltip));
        connect(button, &QAction::triggered, this, [this, key] { ToolbarButtonClick(key); });
    }
    toolbarMain->setGeometry(0, 0, width(), TwipsToPixelsY(ToolbarHeight, this));
}

void frmMain::buildSlip(QWidget *client)
{
    imglstBorders = ImageList(Resources({"border", "borderurgent"}), QSize(TwipsToPixelsX(300, this), TwipsToPixelsY(3015, this)));
    imgBorder = new QLabel(client);
    imgBorder->setObjectName(QStringLiteral("imgBorder"));
    imgBorder->setScaledContents(true);
    SetGeometryTwips(imgBorder, 45, 420, 300, 3015);
    SetBorderPicture(1);

    const QFont boxFont = DesignFont(9.75, true);
    struct BoxRow {
        int index, left, top, width, height;
    };
    constexpr BoxRow boxRows[] = {
        {1, 1440, 480, 1500, 360}, {2, 2955, 480, 1155, 360}, {3, 1440, 870, 2415, 360},
        {4, 1440, 1260, 2655, 360}, {5, 1440, 1650, 2655, 360}, {6, 1440, 2055, 2640, 360},
    };
    for (const BoxRow &row : boxRows) {
        auto *box = new QLineEdit(client);
        box->setObjectName(QStringLiteral("tbMsg%1").arg(row.index));
        box->setFont(boxFont);
        SetGeometryTwips(box, row.left, row.top, row.width, row.height);
        tbMsg[row.index] = box;
    }
    // The time box is narrow for a time with its seconds ("12:59:59 PM"): each time it is
    // given takes the form of the font that shows it whole.
    auto *timeBox = static_cast<QLineEdit *>(tbMsg[2]);
    connect(timeBox, &QLineEdit::textChanged, this, [timeBox, boxFont] { FitText(timeBox, boxFont); });
    auto *note = new QPlainTextEdit(client);
    note->setObjectName(QStringLiteral("tbMsg7"));
    note->setFont(boxFont);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note->setTabChangesFocus(true);
    SetGeometryTwips(note, NoteLeft, NoteTop, NoteWidth, NoteHeight);
    tbMsg[7] = note;
    SetTag(tbMsg[1], QString());

    // Each caption has the room up to its neighbour: the labels up to the text boxes.
    struct LabelRow {
        int index;
        const char *caption;
        int left, top, width, buddy;
    };
    constexpr LabelRow labelRows[] = {
        {0, "&Date/Time", 450, 525, 975, 1}, {2, "T&o", 420, 915, 1005, 3}, {3, "&Caller", 420, 1335, 1005, 4},
        {4, "Of", 420, 1695, 1005, 0}, {5, "Phone", 420, 2100, 1005, 0}, {6, "&Note", 420, 2490, 1005, 7},
    };
    for (const LabelRow &row : labelRows) {
        auto *label = new QLabel(QLatin1String(row.caption), client);
        label->setObjectName(QStringLiteral("laMsg%1").arg(row.index));
        if (row.buddy)
            label->setBuddy(tbMsg[row.buddy]);
        PlaceCaption(label, row.left, row.top, row.width, 255, font());
        laMsg[row.index] = label;
    }

    Toolbar1 = new QToolBar(client);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(imglstArrow.imageSize());
    // Its one button takes the whole of its small place, where the picture fits whole.
    Toolbar1->layout()->setContentsMargins(0, 0, 0, 0);
    QAction *arrow = Toolbar1->addAction(imglstArrow.picture(1), QStringLiteral("Recipients"));
    arrow->setObjectName(QStringLiteral("buttonArrow"));
    connect(arrow, &QAction::triggered, this, &frmMain::OpenRecipientList);
    SetGeometryTwips(Toolbar1, 3840, 870, 345, 390);

    lstRecipients = new QListWidget(client);
    lstRecipients->setObjectName(QStringLiteral("lstRecipients"));
    SetGeometryTwips(lstRecipients, 1575, 1215, 2535, 780);
    FitEntriesToView(lstRecipients);
    lstRecipients->hide();

    struct CheckRow {
        int index;
        const char *caption;
        int left, top;
    };
    constexpr CheckRow checkRows[] = {
        {0, "Te&lephoned", 4200, 525}, {1, "&Returned Call", 4200, 825}, {2, "Ple&ase Call", 4200, 1155},
        {3, "&Will Call Back", 4200, 1485}, {4, "&Stopped By", 4200, 1800}, {5, "&Urgent", 4200, 2130},
        {6, "Returned Call", 5775, 780}, {7, "Left Message", 5775, 1110}, {8, "Try Again", 5775, 1425},
        {9, "Forwarded", 5775, 1725},
    };
    for (const CheckRow &row : checkRows) {
        auto *box = new QCheckBox(QLatin1String(row.caption), client);
        box->setObjectName(QStringLiteral("chMsg%1").arg(row.index));
        // Each box keeps to its column and its row, so that no box takes another's clicks:
        // the actions up to the follow-up column, the follow-ups up to the window's edge.
        // Urgent has the room down to the note box for its larger look.
        const bool followUp = row.index >= 6;
        PlaceCaption(box, row.left, row.top, followUp ? 1440 : 1560, row.index == 5 ? 330 : 300, font());
        chMsg[row.index] = box;
    }

    Label2 = new QLabel(QStringLiteral("Follow-Up"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette darkBlue = Label2->palette();
    darkBlue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    Label2->setPalette(darkBlue);
    PlaceCaption(Label2, 5760, 450, 1200, 255, DesignFont(8.25, true));

    cbForward = new QPushButton(QStringLiteral("Forward..."), client);
    cbForward->setObjectName(QStringLiteral("cbForward"));
    PlaceCaption(cbForward, 5790, 2055, 1215, 345, font());
    connect(cbForward, &QPushButton::clicked, this, [this] {
        Forwarding = true;
        ForwardMessage();
        Forwarding = false;
    });

    Label3 = new QLabel(QStringLiteral("Taken By"), client);
    Label3->setObjectName(QStringLiteral("Label3"));
    PlaceCaption(Label3, 1110, 3135, 1080, 255, font());
    // A long name shows its beginning and an ellipsis, whole in its tool tip: the receipt box
    // takes the room after it.
    laBy = new ElidedLabel(client);
    laBy->setObjectName(QStringLiteral("laBy"));
    SetGeometryTwips(laBy, 2205, 3135, 1260, 255);

    chkReturnReceipt = new QCheckBox(QStringLiteral("Return Receipt Re&quested"), client);
    chkReturnReceipt->setObjectName(QStringLiteral("chkReturnReceipt"));
    // Up to the receipt status and the Ignore button, which take the place after it.
    PlaceCaption(chkReturnReceipt, 3480, 3150, 2355, 300, font());

    lblReceiptStatus = new QLabel(client);
    lblReceiptStatus->setObjectName(QStringLiteral("lblReceiptStatus"));
    lblReceiptStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetGeometryTwips(lblReceiptStatus, 5850, 3210, 1380, 255);
    cmdIgnore = new QPushButton(QStringLiteral("Ignore"), client);
    cmdIgnore->setObjectName(QStringLiteral("cmdIgnore"));
    PlaceCaption(cmdIgnore, 5850, 3150, 1215, 300, font());
    cmdIgnore->hide();
    connect(cmdIgnore, &QPushButton::clicked, this, &frmMain::IgnoreReceipt);

    connect(static_cast<QLineEdit *>(tbMsg[3]), &QLineEdit::textChanged, this, &frmMain::MatchRecipient);
}

void frmMain::buildLists(QWidget *client)
{
    tabMessages = new QTabWidget(client);
    tabMessages->setObjectName(QStringLiteral("tabMessages"));
    for (const TabRow &row : tabRows) {
        const int index = tabMessages->addTab(new QWidget, QLatin1String(row.caption));
        tabMessages->tabBar()->setTabData(index, QLatin1String(row.key));
        tabMessages->setTabToolTip(index, QLatin1String(row.tooltip));
    }
    tabMessages->setCurrentIndex(0);
    SetGeometryTwips(tabMessages, TabLeft, TabTop, TabWidth, TabHeight);
    connect(tabMessages, &QTabWidget::currentChanged, this, [this](int index) {
        TabBeforeClick(m_tabIndex);
        m_tabIndex = index;
        TabClick();
    });

    lvMsgs = new ListView(client);
    lvMsgs->setObjectName(QStringLiteral("lvMsgs"));
    lvMsgs->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Date")});
    lvMsgs->setColumnWidth(0, TwipsToPixelsX(2300, this));
    lvMsgs->setColumnWidth(1, TwipsToPixelsX(1607, this));
    lvMsgs->setColumnWidth(2, TwipsToPixelsX(1900, this));
    // The columns were designed for a narrower font: the list takes the form of its font in
    // which the longest date and time it shows fit the date column, in bold too, as an unread
    // message shows.
    const int cellMargins = 2 * (lvMsgs->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvMsgs) + 1);
    lvMsgs->setFont(FittedFont(font(), [this, cellMargins](const QFont &form) {
        QFont bold = form;
        bold.setBold(true);
        return QFontMetrics(bold, lvMsgs).horizontalAdvance(QStringLiteral("2026/12/28    12:58 PM")) + cellMargins
            <= lvMsgs->columnWidth(2);
    }));
    // Unread messages (pictures 1 and 2) stand out by their weight as well as by their picture.
    lvMsgs->SetBoldPictures({1, 2});
    SetGeometryTwips(lvMsgs, ListLeft, ListTop, ListWidth, ListHeight);
    connect(lvMsgs->header(), &QHeaderView::sectionClicked, this, [this](int section) { ColumnClick(section + 1); });
    connect(lvMsgs, &QTreeWidget::itemClicked, this, &frmMain::ItemClick);
    watchPendingList();

    auto *logList = new DataList(client);
    dblstMessages = logList;
    dblstMessages->setObjectName(QStringLiteral("dblstMessages"));
    dblstMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dblstMessages->setUniformItemSizes(true);
    dataLog = new DataControl(this);
    dataLog->setObjectName(QStringLiteral("dataLog"));
    dblstMessages->setModel(dataLog);
    SetGeometryTwips(dblstMessages, ListLeft, ListTop, ListWidth, ListHeight);
    // A row reached with the arrow keys shows as a click on it does.
    connect(logList, &DataList::RowPicked, this, &frmMain::ShowLoggedMessage);
    // An entry longer than its place is shortened with an ellipsis, whole in its tool tip.
    FitEntriesToView(lvMsgs);
    FitEntriesToView(dblstMessages);
    lvMsgs->raise();
    dblstMessages->raise();
}

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, const char *caption, auto handler, const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(QLatin1String(caption));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    item(file, "&Compose Message", &frmMain::ComposeMessage, QKeySequence(Qt::CTRL | Qt::Key_N));
    item(file, "&Send Message", &frmMain::SendSlip, QKeySequence(Qt::CTRL | Qt::Key_S));
    item(file, "Sa&ve Message", &frmMain::pSave);
    file->addSeparator();
    item(file, "&Get Messages", &frmMain::GetMessages, QKeySequence(Qt::CTRL | Qt::Key_G));
    file->addSeparator();
    item(file, "&Print Message...", &frmMain::PrintCurrentMessage);
    item(file, "Print Pending Messages", &frmMain::PrintPendingMessages);
    file->addSeparator();
    item(file, "E&xit", [this] {
        if (ComposedSlipMayGo())
            ShutDown();
    });

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    // Cut, copy and paste act on the focused text box.
    auto onFocusedBox = [](auto lineAction, auto noteAction) {
        return [lineAction, noteAction] {
            QWidget *focused = QApplication::focusWidget();
            if (auto *line = qobject_cast<QLineEdit *>(focused))
                (line->*lineAction)();
            else if (auto *note = qobject_cast<QPlainTextEdit *>(focused))
                (note->*noteAction)();
        };
    };
    item(edit, "Cu&t", onFocusedBox(&QLineEdit::cut, &QPlainTextEdit::cut), QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "&Copy", onFocusedBox(&QLineEdit::copy, &QPlainTextEdit::copy), QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "&Paste", onFocusedBox(&QLineEdit::paste, &QPlainTextEdit::paste), QKeySequence(Qt::CTRL | Qt::Key_V));
    item(edit, "&Delete", &CutSelection);
    edit->addSeparator();
    item(edit, "C&lear Ringwell", &frmMain::ClearMessage, QKeySequence(Qt::CTRL | Qt::Key_L));
    item(edit, "Delete &Message", &frmMain::DeleteSelectedMessage);

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    item(tools, "P&hone Dialer", &frmMain::DialPhoneNumber, QKeySequence(Qt::CTRL | Qt::Key_D));
    item(tools, "&Recipient List...", [this] {
        ShowRecipientsForm();
        LoadRecipientList();
    });
    item(tools, "&Data Options...", [this] {
        ShowDataOptionsForm();
        UpdateStatusBar();
    });
    item(tools, "&Preferences...", [this] {
        ShowPreferencesForm();
        UpdateStatusBar();
    });
    mnuStatusBar = item(tools, "&Status Bar", &frmMain::StatusBarToggle);
    mnuStatusBar->setObjectName(QStringLiteral("mnuStatusBar"));
    mnuStatusBar->setCheckable(true);
    mnuStatusBar->setChecked(true);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    item(help, "&Contents", &frmMain::HelpContents);
    item(help, "&About", &frmMain::ShowAbout);

    for (QAction *action : bar->actions())
        action->menu()->setObjectName(QStringLiteral("mnu") + action->text().remove(QLatin1Char('&')));
}

void frmMain::buildStatusBar()
{
    StatusBar1 = new StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->AddPanel(PendingPanel, TwipsToPixelsX(5115, this), Qt::AlignLeft);
    StatusBar1->AddPanel(LogPanel, TwipsToPixelsX(3351, this), Qt::AlignHCenter);
    StatusBar1->AddPanel(CallerPanel, TwipsToPixelsX(3351, this), Qt::AlignHCenter);
    setStatusBar(StatusBar1);
    connect(StatusBar1, &StatusPanels::PanelClick, this, &frmMain::PanelClick);
    connect(StatusBar1, &StatusPanels::Click, this, &frmMain::RefreshMsgCount);
}

// ---- Slip ----

QString frmMain::SlipText(int index) const
{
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
    m_slipTyped = false;
}

void frmMain::ClearMessage()
{
    ClearMessageText();
    cmdIgnore->hide();
    lblReceiptStatus->show();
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
    StatusBar1->SetPanelText(PendingPanel, text);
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
    StatusBar1->SetPanelText(LogPanel, logOn ? QStringLiteral("Message Log - ON") : QStringLiteral("Message Log - OFF"));
    StatusBar1->SetPanelEnabled(LogPanel, logOn);
    StatusBar1->SetPanelText(CallerPanel, callerOn ? QStringLiteral("Caller Search - ON") : QStringLiteral("Caller Search - OFF"));
    StatusBar1->SetPanelEnabled(CallerPanel, callerOn);
}

void frmMain::PanelClick(const QString &key)
{
    Settings &settings = Settings::shared();
    try {
        if (key == CallerPanel) {
            if (settings.CallerEnabled()) {
                CloseCallerDatabase();
                settings.SetCallerEnabled(false);
            } else {
                OpenCallerDatabase();
                if (CallerDbOpen())
                    settings.SetCallerEnabled(true);
            }
        } else if (key == LogPanel) {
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
        Settings::shared().SetStatusBar(shown);
    } catch (const SettingsError &) {
    }
    StatusBar1->setVisible(shown);
    mnuStatusBar->setChecked(shown);
    FormResize();
}

// ---- Lists and tabs ----

QString frmMain::GetSelectedMsgKey() const
{
    return lvMsgs->SelectedKeys().value(0);
}

void frmMain::ColumnClick(int column)
{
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

QString frmMain::SelectedTabKey() const
{
    return tabKey(tabMessages->currentIndex());
}

void frmMain::SelectTab(const QString &key)
{
    for (int i = 0; i < tabMessages->count(); ++i) {
        if (tabKey(i) == key) {
            tabMessages->setCurrentIndex(i);
            return;
        }
    }
}

void frmMain::TabBeforeClick(int leaving)
{
    const QString key = tabKey(leaving);
    if (key == ReceiptKey || key == LogKey)
        CloseLogView();
}

void frmMain::TabClick()
{
    ClearMessage();
    const QString key = SelectedTabKey();
    QAction *save = ToolbarButton(QStringLiteral("Save"));
    if (key == PendingKey) {
        lvMsgs->show();
        dblstMessages->hide();
        save->setEnabled(true);
    } else if (key == ReceiptKey || key == LogKey) {
        dblstMessages->show();
        lvMsgs->hide();
        QCoreApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (key == ReceiptKey)
            ShowReceiptRequested();
        else
            ShowMessageLog();
        dblstMessages->setFocus();
        QApplication::restoreOverrideCursor();
        save->setEnabled(false);
    }
}

void frmMain::AltTabKey(int key)
{
    if (key == Qt::Key_P) {
        SelectTab(PendingKey);
        lvMsgs->setFocus();
    } else {
        SelectTab(key == Qt::Key_I ? ReceiptKey : LogKey);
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
    // The window sees every key first: Alt+P, Alt+I and Alt+M pick a tab whichever control
    // has the focus, before any control or shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool tabKey = key->modifiers() == Qt::AltModifier
            && (key->key() == Qt::Key_P || key->key() == Qt::Key_I || key->key() == Qt::Key_M);
        if (tabKey && widget && widget->window() == this) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                AltTabKey(key->key());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Commands ----

QAction *frmMain::ToolbarButton(const QString &key) const
{
    for (QAction *action : toolbarMain->actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

void frmMain::ToolbarButtonClick(const QString &key)
{
    for (const ToolbarRow &row : toolbarRows) {
        if (row.key && key == QLatin1String(row.key)) {
            (this->*row.command)();
            return;
        }
    }
}

void frmMain::GetMessages()
{
    ForceDelivery();
    FetchPhoneMessages(true, std::nullopt);
    CheckReturnReceipts();
}

void frmMain::HelpContents()
{
    ShowHelpContents(this);
}

void frmMain::ShowAbout()
{
    frmAbout about(this);
    about.exec();
}

// ---- Load, unload, resize ----

void frmMain::FormLoad()
{
    m_pokeHandle = Windows().registerTextBox(txtPoke);
    SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), NumberText(m_pokeHandle));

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
    if (m_unloaded)
        return;
    m_unloaded = true;
    SavePlacement();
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
