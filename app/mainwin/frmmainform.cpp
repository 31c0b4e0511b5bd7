// The main window as designed: its controls, toolbar, menus and status bar, built once, and
// the toolbar's dispatch by key. What the controls do lives in the files of their roles.
#include "mainwin/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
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
#include <QTimer>
#include <QToolBar>

#include "data/jet/datacontrol.h"
#include "mainwin/datalist.h"
#include "mainwin/frmmainlayout.h"
#include "mainwin/listview.h"
#include "mainwin/mailwaitbar.h"
#include "mainwin/statuspanels.h"
#include "platform/shrinkfont.h"
#include "platform/elidedtext.h"
#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "platform/windowregistry.h"
#include "mainwin/notifications.h"
#include "text/modtext.h"
#include "text/onscreen.h"
#include "tools/frmprintmsg.h"
#include "tools/phonedialer.h"
#include "tools/printpending.h"

static void InitMainWindowResources()
{
    Q_INIT_RESOURCE(mainwin);
}


using namespace frmMainLayout;

namespace {

constexpr int PollInterval = 60000;

struct ToolbarRow {
    const char *key;
    const char *tooltip;
    int picture;  // 0: a separator
    void (*command)(frmMain &window);
};

constexpr ToolbarRow toolbarRows[] = {
    {"Compose", "Compose Message", 1, [](frmMain &w) { w.ComposeMessage(); }},
    {"Send", "Send Message", 2, [](frmMain &w) { w.SendSlip(); }},
    {nullptr, nullptr, 0, nullptr},
    {"Save", "Save Message", 3, [](frmMain &w) { w.pSave(); }},
    {"Print", "Print Message", 4, [](frmMain &w) { PrintCurrentMessage(&w, {w.tbMsg, w.chMsg}); }},
    {nullptr, nullptr, 0, nullptr},
    {"Delete", "Delete Message", 5, [](frmMain &w) { w.DeleteSelectedMessage(); }},
    {nullptr, nullptr, 0, nullptr},
    {"GetNew", "Get New Messages", 6, [](frmMain &w) { w.GetMessages(); }},
    {nullptr, nullptr, 0, nullptr},
    {"Dial", "Dial Phone Number", 8, [](frmMain &w) { DialPhoneNumber(w.SlipText(6)); }},
    {nullptr, nullptr, 0, nullptr},
    {"Help", "Help", 7, [](frmMain &w) { w.HelpContents(); }},
};

struct TabRow {
    const char *caption;
    const QString &key;
    const char *tooltip;
};

const TabRow tabRows[] = {
    {"&Pending Messages", TabKey::Pending, "List of Pending Phone Messages"},
    {"Rece&ipt Requested", TabKey::ReceiptRequested, "Messages Awaiting Return Receipt"},
    {"&Message Log", TabKey::MessageLog, "Log of Messages Sent and Received"},
    {"Call&backs Due", TabKey::OpenCalls, "Calls Sent and Not Yet Returned, Oldest First"},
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
    auto mailWait = std::make_unique<MailWaitBar>(this);
    m_mailWait = mailWait.get();
    InstallMailWaitView(std::move(mailWait));

    txtPoke = new QLineEdit(client);
    txtPoke->setObjectName(QStringLiteral("txtPoke"));
    txtPoke->setGeometry(-2000, -2000, 10, 10);
    txtPoke->setFocusPolicy(Qt::NoFocus);
    txtPoke->hide();
    connect(txtPoke, &QLineEdit::textChanged, this, &frmMain::PokeChanged);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PollInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Alerts().PollTick(); });

    Move(DesignedLeft, DesignedTop, DesignedWidth, DesignedHeight);
    ClearMessage();
    ConnectComposer();
    qApp->installEventFilter(this);
    FormLoad();
}

frmMain::~frmMain()
{
    qApp->removeEventFilter(this);
    std::unique_ptr<MailWaitView> installed = InstallMailWaitView(nullptr);
    if (installed.get() != m_mailWait)
        InstallMailWaitView(std::move(installed));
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
    // The time box shares the date's caption; a screen reader says which half it is.
    tbMsg[2]->setAccessibleName(QStringLiteral("Time"));
    constexpr LabelRow labelRows[] = {
        {0, "&Date/Time", 450, 525, 975, 1}, {2, "T&o", 420, 915, 1005, 3}, {3, "&Caller", 420, 1335, 1005, 4},
        {4, "Of", 420, 1695, 1005, 5}, {5, "Phone", 420, 2100, 1005, 6}, {6, "&Note", 420, 2490, 1005, 7},
    };
    for (const LabelRow &row : labelRows) {
        auto *label = new QLabel(QLatin1String(row.caption), client);
        label->setObjectName(QStringLiteral("laMsg%1").arg(row.index));
        // A buddy names its box for a screen reader too, with or without a mnemonic.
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
    lstRecipients->setAccessibleName(QStringLiteral("Recipients"));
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
        tabMessages->tabBar()->setTabData(index, row.key);
        tabMessages->setTabToolTip(index, QLatin1String(row.tooltip));
    }
    tabMessages->setCurrentIndex(0);
    SetGeometryTwips(tabMessages, TabLeft, TabTop, TabWidth, TabHeight);
    connect(tabMessages, &QTabWidget::currentChanged, this, [this](int index) {
        TabBeforeClick(m_tabIndex);
        m_tabIndex = index;
        TabClick();
    });
    // Beside the tabs, where the calls it lists show.
    cmdHistory = new QPushButton(tabMessages);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdHistory->setFlat(true);
    cmdHistory->setToolTip(QStringLiteral("List the earlier calls from this caller or number"));
    // It takes its corner only while shown: a hidden corner widget still narrows the tab bar.
    cmdHistory->hide();
    connect(cmdHistory, &QPushButton::clicked, this, [this] { ShowFound(EarlierCallsQuery(m_history)); });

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
    // The one list shows each tab's messages: a screen reader names it by the tab shown.
    const auto nameList = [this] { lvMsgs->setAccessibleName(tabMessages->tabText(tabMessages->currentIndex()).remove(QLatin1Char('&'))); };
    nameList();
    connect(tabMessages, &QTabWidget::currentChanged, lvMsgs, nameList);
    watchPendingList();

    auto *logList = new DataList(client);
    dblstMessages = logList;
    dblstMessages->setObjectName(QStringLiteral("dblstMessages"));
    dblstMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dblstMessages->setUniformItemSizes(true);
    dataLog = new DataControl(this);
    dataLog->setObjectName(QStringLiteral("dataLog"));
    dblstMessages->setModel(dataLog);
    // Each sent call's state follows its row's text, read as the row is first drawn.
    dataLog->SetRowLook([this](int row, int role, const QString &text) { return LogRowLook(row, role, text); });
    connect(dataLog, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_rowStates.clear(); });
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
    item(file, "&Print Message...", [this] { PrintCurrentMessage(this, {tbMsg, chMsg}); });
    item(file, "Print Pending Messages", &PrintPendingMessages);
    file->addSeparator();
    item(file, "E&xit", &frmMain::ExitItem);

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
    edit->addSeparator();
    item(edit, "&Find...", &frmMain::FindInLog, QKeySequence(Qt::CTRL | Qt::Key_F));

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    item(tools, "P&hone Dialer", [this] { DialPhoneNumber(SlipText(6)); }, QKeySequence(Qt::CTRL | Qt::Key_D));
    item(tools, "&Recipient List...", &frmMain::RecipientListItem);
    item(tools, "&Data Options...", &frmMain::DataOptionsItem);
    item(tools, "&Preferences...", &frmMain::PreferencesItem);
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
    StatusBar1->AddPanel(PanelKey::Pending, TwipsToPixelsX(5115, this), Qt::AlignLeft);
    StatusBar1->AddPanel(PanelKey::Log, TwipsToPixelsX(3351, this), Qt::AlignHCenter);
    StatusBar1->AddPanel(PanelKey::Caller, TwipsToPixelsX(3351, this), Qt::AlignHCenter);
    setStatusBar(StatusBar1);
    connect(StatusBar1, &StatusPanels::PanelClick, this, &frmMain::PanelClick);
    connect(StatusBar1, &StatusPanels::Click, this, &frmMain::RefreshMsgCount);
}

// ---- The toolbar's dispatch ----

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
            row.command(*this);
            return;
        }
    }
}
