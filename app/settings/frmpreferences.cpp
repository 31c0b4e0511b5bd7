/*
 * Shows the preferences dialog and carries its values to and from the shared Settings object. The
 * constructor builds the three tab pages and the buttons from positions in twips, then fills the
 * controls through LoadSettings, so a control has to be created before that call. Most check boxes
 * are tied to their setting by one table that loading and saving both walk. OK first checks the
 * two minute boxes, then hands the interval and the default actions to SetPollMinutes and
 * SetDefaultActions, and SaveSettings reads those back and stores them with the rest. Cancel
 * closes the dialog without storing anything.
 */
#include "settings/frmpreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include <optional>

#include "phonemsg/notetext.h"
#include "platform/designedform.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/sound.h"
#include "platform/twips.h"
#include "settings/settings.h"
#include "text/modtext.h"
#include "text/onscreen.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the unnamed
// one below. It registers the resources that hold the toolbar's pictures, and has to run before
// buildMessagesPage loads them.
static void InitPreferencesResources()
{
    Q_INIT_RESOURCE(preferences);
}

namespace {

// Designed layout, in twips: the dialog's client area, the tab strip, the buttons below it.
constexpr int FormWidth = 6600, FormHeight = 5760;
// The strip ends at 120 + 6360 = 6480, which leaves the same 120 on the right of the 6600 wide
// form as on the left.
constexpr int TabLeft = 120, TabTop = 120, TabWidth = 6360, TabHeight = 5040;
// The buttons start 105 below the tab strip, which ends at 5160, and end at 5640, 120 above the
// form's lower edge.
constexpr int ButtonTop = 5265, ButtonWidth = 1215, ButtonHeight = 375;
// Left edge of a page's controls, and of the lines that explain a check box.
constexpr int PageLeft = 180, ExplainLeft = 480;
// Both widths end at the same right edge: 180 + 5880 and 480 + 5580 are each 6060.
constexpr int LineWidth = 5880, ExplainWidth = 5580, CheckHeight = 300;

// The position in this list is the action's identity: caption i labels chMsg[i], and the digit i
// stands for it in the default actions string. Reordering the captions would change the meaning of
// strings already stored.
const QString ActionCaptions[6] = {
    QStringLiteral("Te&lephoned"), QStringLiteral("&Returned Your Call"), QStringLiteral("&Please Call"),
    QStringLiteral("&Will Call Again"), QStringLiteral("Stopped B&y"), QStringLiteral("&Urgent"),
};

// The check boxes that show one switch of the settings each, in the order OK saves them.
struct SwitchRow {
    // Pointers to members, so that the table can be a compile-time constant; the loops bind them
    // to this dialog and to the shared settings.
    QCheckBox *frmPreferences::*control;
    bool (Settings::*get)() const;
    void (Settings::*set)(bool);
};

// A new switch needs a row here and a check box created by one of the build methods. LoadSettings
// goes through the pointer of each row, so a row whose box was not created would crash the dialog
// as it opens.
constexpr SwitchRow switchRows[] = {
    {&frmPreferences::chChimes, &Settings::Chimes, &Settings::SetChimes},
    {&frmPreferences::chkConfirmDeletes, &Settings::ConfirmDeletes, &Settings::SetConfirmDeletes},
    {&frmPreferences::chPopUp, &Settings::Popup, &Settings::SetPopup},
    {&frmPreferences::chkReturnReceipt, &Settings::ReturnReceipt, &Settings::SetReturnReceipt},
    {&frmPreferences::chkLaunch, &Settings::Launch, &Settings::SetLaunch},
    {&frmPreferences::chkForceDelivery, &Settings::ForceDelivery, &Settings::SetForceDelivery},
    {&frmPreferences::chkNewSession, &Settings::NewSession, &Settings::SetNewSession},
    {&frmPreferences::chkDesktopNotify, &Settings::DesktopNotify, &Settings::SetDesktopNotify},
    {&frmPreferences::chkTrayIcon, &Settings::TrayIcon, &Settings::SetTrayIcon},
    {&frmPreferences::chkWatchInbox, &Settings::WatchInbox, &Settings::SetWatchInbox},
    {&frmPreferences::chkStartAtLogin, &Settings::StartAtLogin, &Settings::SetStartAtLogin},
    {&frmPreferences::chkEscalate, &Settings::Escalate, &Settings::SetEscalate},
};

const QString CRLF = QStringLiteral("\r\n");

// A caption beside a box, centred on the box's height; or lines of text from the top, wrapped.
QLabel *AddLabel(QWidget *page, const char *name, const QString &caption, int left, int top, int width, int height,
                 bool wrapped = false)
{
    // The page is the label's parent and deletes it; the pointers the dialog keeps do not own
    // their controls.
    auto *label = Place(new QLabel(caption, page), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | (wrapped ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(wrapped);
    return label;
}

QCheckBox *AddCheck(QWidget *page, const char *name, const QString &caption, int left, int top, int width = LineWidth)
{
    return Place(new QCheckBox(caption, page), name, left, top, width, CheckHeight);
}

// The number of minutes in the interval box: a number rounded half to even, from 0 to 9999.
std::optional<int> MinutesFrom(const QString &text)
{
    try {
        // ToInteger16 throws on text it cannot convert. Catching that here gives callers one kind
        // of failure to deal with, an empty result.
        const int minutes = ToInteger16(text);
        // Numbers that convert but lie outside the range, such as -1, end in the same empty result
        // as text that is no number.
        if (minutes >= 0 && minutes <= 9999)
            return minutes;
    } catch (const SettingsError &) {
        // not a number, or one far outside the range
    }
    return std::nullopt;
}

} // namespace

// The order matters. The pages exist before they are filled, the controls are all built before
// LoadSettings writes to them, and the escalation controls have their toggled connection by then,
// so that loading a switched-on setting also enables them.
frmPreferences::frmPreferences(QWidget *mainWindow)
    : QDialog(mainWindow, FixedDialogFlags(true))
{
    InitPreferencesResources();
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(AppTitle());
    // Set before any control is made: children inherit this font, and the build methods measure
    // wrapped labels in it to find their heights.
    setFont(DesignFont(8.25));
    // Only the main window waits for the dialog: the manual it opens stays readable.
    setWindowModality(Qt::WindowModal);

    tabPreferences = Place(new QTabWidget(this), "tabPreferences", TabLeft, TabTop, TabWidth, TabHeight);
    const char *const tabCaptions[] = {"Messages", "Composing New Messages", "Logon/Delivery"};
    for (int i = 0; i < 3; ++i) {
        picTabFrames[i] = new QWidget;
        picTabFrames[i]->setObjectName(QStringLiteral("picTabFrames%1").arg(i));
        // addTab makes the page a child of the tab widget, which then owns it and passes the
        // dialog's font down. Filling a page before this would measure its labels in another font.
        tabPreferences->addTab(picTabFrames[i], QLatin1String(tabCaptions[i]));
    }
    buildMessagesPage(picTabFrames[0]);
    buildComposingPage(picTabFrames[1]);
    buildLogonPage(picTabFrames[2]);
    buildEscalation(picTabFrames[1]);
    buildButtons();

    // One file dialog, owned by this one, serves each use of the Browse button; BrowseSoundFile
    // sets it up again each time.
    CommonDialog1 = new QFileDialog(this);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));

    setFixedSize(TwipsToRect(0, 0, FormWidth, FormHeight, this).size());
    tabPreferences->setCurrentIndex(0);
    // If a switch cannot be read, its message box appears here, while the constructor is still
    // running.
    LoadSettings();
    CenterForm(this);
}

void frmPreferences::buildMessagesPage(QWidget *page)
{
    lblMinutes = AddLabel(page, "lblMinutes", QStringLiteral("Check for new messages every"), PageLeft, 180, 2700, 315);
    tbMinutes = Place(new QLineEdit(page), "tbMinutes", 2940, 180, 615, 315);
    lblMinutes->setBuddy(tbMinutes);
    lblMinutesUnit = AddLabel(page, "lblMinutesUnit", QStringLiteral("minutes (0=Never)"), 3660, 180, 2400, 315);

    chChimes = AddCheck(page, "chChimes", QStringLiteral("&Beep or play sound file when new message arrives"), PageLeft, 660);
    lblSoundFile = AddLabel(page, "lblSoundFile", QStringLiteral("Sound File:"), ExplainLeft, 1065, 1050, 315);
    txtSoundFile = Place(new QLineEdit(page), "txtSoundFile", 1560, 1065, 3420, 315);
    lblSoundFile->setBuddy(txtSoundFile);

    Toolbar1 = Place(new QToolBar(page), "Toolbar1", 5040, 1035, 1020, 375);
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    const struct {
        const char *key, *tooltip, *picture;
    } buttons[] = {
        {"Browse", "Browse for Sound File", ":/preferences/pictures/browse.svg"},
        {"Play", "Play Sound File", ":/preferences/pictures/play.svg"},
    };
    for (const auto &row : buttons) {
        const QString key = QLatin1String(row.key);
        QAction *button = Toolbar1->addAction(QIcon(QLatin1String(row.picture)), QLatin1String(row.tooltip));
        button->setObjectName(QStringLiteral("button") + key);
        button->setData(key);
        // A toolbar's buttons take no focus of their own; these must be reached by Tab.
        Toolbar1->widgetForAction(button)->setFocusPolicy(Qt::TabFocus);
        // The key is captured by value, because the loop's variable is gone by the time the button
        // is clicked.
        connect(button, &QAction::triggered, this, [this, key] { ToolbarClick(key); });
    }

    chPopUp = AddCheck(page, "chPopUp", QStringLiteral("D&isplay Pop-Up Dialog for new phone messages"), PageLeft, 1560);
    chkConfirmDeletes = AddCheck(page, "chkConfirmDeletes", QStringLiteral("Confirm before &Deleting Messages"), PageLeft, 1980);
    chkLaunch = AddCheck(page, "chkLaunch", QStringLiteral("L&aunch Ringwell when message opened in Inbox"), PageLeft, 2400);
    chkStartAtLogin = AddCheck(page, "chkStartAtLogin", QStringLiteral("&Start Ringwell when you log in"), PageLeft, 2820);
    // The height given here is provisional. The label needs its final width first; heightForWidth
    // then tells how many pixels the wrapped text takes, and the second placement uses that height
    // in twips.
    lblStartAtLogin = AddLabel(page, "lblStartAtLogin",
                               QStringLiteral("If selected, Ringwell waits in the system tray (or minimised) from the "
                                              "moment you log in, so that no phone message goes unannounced."),
                               ExplainLeft, 3120, ExplainWidth, CheckHeight, true);
    SetGeometryTwips(lblStartAtLogin, ExplainLeft, 3120, ExplainWidth,
                     PixelsToTwipsY(lblStartAtLogin->heightForWidth(lblStartAtLogin->width()), lblStartAtLogin));
}

void frmPreferences::buildComposingPage(QWidget *page)
{
    lblComposing = AddLabel(page, "lblComposing",
                            QStringLiteral("Select the Items to Automatically Check When Composing a New Message"),
                            PageLeft, 180, LineWidth, 450, true);
    // Fills two columns of three from the top down. Box 4 has column 1 and row 1, so it stands at
    // 480 + 2820 = 3300 across and 780 + 390 = 1170 down.
    for (int i = 0; i < 6; ++i) {
        const int column = i / 3, row = i % 3;
        // The bytes from qPrintable last until the end of this statement, so the name may be used
        // during the call but its pointer must not be kept.
        chMsg[i] = AddCheck(page, qPrintable(QStringLiteral("chMsg%1").arg(i)), ActionCaptions[i],
                            ExplainLeft + column * 2820, 780 + row * 390, 2700);
    }
    chkReturnReceipt = AddCheck(page, "chkReturnReceipt", QStringLiteral("Return Receipt Re&quested"), PageLeft, 2100);
    lblReceiptNote = AddLabel(page, "lblReceiptNote", QStringLiteral("(Message Logging must be enabled to use Return Receipt)"),
                              ExplainLeft, 2400, ExplainWidth, 255);
}

// Stacks a check box and its explanation for each row, moving down by what each explanation really
// needs. Rows can be added or reworded without working out positions, as long as the total still
// fits the page.
void frmPreferences::buildLogonPage(QWidget *page)
{
    struct Row {
        QCheckBox *frmPreferences::*check;
        QLabel *frmPreferences::*explanation;
        const char *checkName, *explanationName, *caption, *text;
    };
    const Row rows[] = {
        {&frmPreferences::chkNewSession, &frmPreferences::lblNewSession, "chkNewSession", "lblNewSession",
         "Create new MAPI Session when Ringwell is started",
         "If selected, Ringwell will always start a new MAPI Session, which allows you to select the Exchange "
         "Profile that is used by Ringwell."},
        {&frmPreferences::chkForceDelivery, &frmPreferences::lblForceDelivery, "chkForceDelivery", "lblForceDelivery",
         "Force delivery of messages",
         "If selected, Ringwell will force delivery of messages from the Mail server when Ringwell is started  "
         "and when the Get Messages button is clicked."},
        {&frmPreferences::chkDesktopNotify, &frmPreferences::lblDesktopNotify, "chkDesktopNotify", "lblDesktopNotify",
         "Show a desktop &notification for new phone messages",
         "If selected, the desktop announces new phone messages too, so that you see them while you work in "
         "another program."},
        {&frmPreferences::chkTrayIcon, &frmPreferences::lblTrayIcon, "chkTrayIcon", "lblTrayIcon",
         "Show Ringwell in the system &tray",
         "If selected, the tray icon tells how many phone messages are unread; clicking it brings Ringwell "
         "forward."},
        {&frmPreferences::chkWatchInbox, &frmPreferences::lblWatchInbox, "chkWatchInbox", "lblWatchInbox",
         "&Watch the Inbox for new messages",
         "If selected, Ringwell fetches a phone message as soon as it is delivered, without waiting for the next "
         "check."},
    };
    constexpr int Gap = 150;
    // Running top edge in twips. The first box stands at 150 and its text at 450; if that text
    // took 400, the next box would stand at 450 + 400 + 150 = 1000.
    int top = 150;
    for (const Row &row : rows) {
        this->*row.check = AddCheck(page, row.checkName, QLatin1String(row.caption), PageLeft, top);
        top += CheckHeight;
        // As many lines as the explanation takes in the font at hand.
        QLabel *label = AddLabel(page, row.explanationName, QLatin1String(row.text), ExplainLeft, top, ExplainWidth,
                                 CheckHeight, true);
        // heightForWidth works in pixels, while top and the placement count in twips, hence the
        // conversion.
        const int height = PixelsToTwipsY(label->heightForWidth(label->width()), label);
        SetGeometryTwips(label, ExplainLeft, top, ExplainWidth, height);
        this->*row.explanation = label;
        top += height + Gap;
    }
}

// Adds to the page that buildComposingPage filled, below its receipt note, which ends at 2400 +
// 255 = 2655.
void frmPreferences::buildEscalation(QWidget *page)
{
    chkEscalate = AddCheck(page, "chkEscalate", QStringLiteral("&Escalate calls that are not returned"), PageLeft, 2880);
    lblEscalateMinutes = AddLabel(page, "lblEscalateMinutes", QStringLiteral("Overdue after"), ExplainLeft, 3240, 1500, 315);
    txtEscalateMinutes = Place(new QLineEdit(page), "txtEscalateMinutes", 2040, 3240, 615, 315);
    lblEscalateMinutes->setBuddy(txtEscalateMinutes);
    lblEscalateUnit = AddLabel(page, "lblEscalateUnit", QStringLiteral("minutes"), 2760, 3240, 2400, 315);
    lblEscalate = AddLabel(page, "lblEscalate",
                           QStringLiteral("A call you sent that is not returned by then shows as overdue under Callbacks "
                                          "Due and alerts you once; an unread phone message alerts you again as often."),
                           ExplainLeft, 3645, ExplainWidth, 300, true);
    const int height = PixelsToTwipsY(lblEscalate->heightForWidth(lblEscalate->width()), lblEscalate);
    SetGeometryTwips(lblEscalate, ExplainLeft, 3645, ExplainWidth, height);
    const auto enable = [this](bool on) {
        for (QWidget *control : std::initializer_list<QWidget *>{lblEscalateMinutes, txtEscalateMinutes, lblEscalateUnit})
            control->setEnabled(on);
    };
    connect(chkEscalate, &QCheckBox::toggled, this, enable);
    // A new check box is unchecked, and setting it to unchecked again emits no toggled signal.
    // Without this call the minutes box would stay enabled when the stored setting is off.
    enable(false);
}

void frmPreferences::buildButtons()
{
    // Each button is 1215 wide with 120 between them, and the last ends at 5265 + 1215 = 6480,
    // level with the right edge of the tab strip.
    const struct {
        QPushButton *frmPreferences::*button;
        const char *name, *caption;
        int left;
    } rows[] = {
        {&frmPreferences::cmdOK, "cmdOK", "&OK", 2595},
        {&frmPreferences::cmdCancel, "cmdCancel", "&Cancel", 3930},
        {&frmPreferences::cmdHelp, "cmdHelp", "&Help", 5265},
    };
    for (const auto &row : rows)
        this->*row.button = Place(new QPushButton(QLatin1String(row.caption), this), row.name, row.left, ButtonTop,
                                  ButtonWidth, ButtonHeight);
    // Enter pressed in one of the text boxes works as a click on OK.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmPreferences::OkClick);
    // Escape and the close box cancel as this button does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &frmPreferences::HelpClick);
}

// Fills the controls from two sources: the action boxes and the interval come from DefaultActions
// and PollMinutes, the rest from the shared Settings object.
void frmPreferences::LoadSettings()
{
    // The loop below can check boxes but not clear them, so they start cleared.
    for (QCheckBox *box : chMsg)
        box->setChecked(false);
    // Each digit names one box: "025" checks the first, third and sixth. Other characters are
    // skipped, which keeps the index within the six boxes, and a repeated digit changes nothing.
    for (const QChar digit : DefaultActions()) {
        if (digit >= QLatin1Char('0') && digit <= QLatin1Char('5'))
            chMsg[digit.unicode() - u'0']->setChecked(true);
    }
    tbMinutes->setText(QString::number(PollMinutes()));

    Settings &settings = Settings::shared();
    try {
        txtEscalateMinutes->setText(QString::number(settings.EscalateMinutes()));
    } catch (const SettingsError &) {
        // The same 60 that SaveSettings falls back on; this failure is not reported to the user.
        txtEscalateMinutes->setText(QStringLiteral("60"));
    }
    txtSoundFile->setText(settings.SoundFile());
    // Each switch is read in its own try block, so one that fails does not keep the others from
    // loading. The first failure's description is kept and shown once after the loop, instead of a
    // message for each.
    std::optional<QString> failure;
    for (const SwitchRow &row : switchRows) {
        try {
            (this->*row.control)->setChecked((settings.*row.get)());
        } catch (const SettingsError &error) {
            if (!failure)
                failure = error.description();
        }
    }
    if (failure)
        MsgBox(QStringLiteral("Some of the preferences could not be read; they are shown switched off.") + CRLF + CRLF
                   + *failure,
               MsgBoxStyle::Exclamation, AppTitle());
}

// Stores the preferences and returns whether that worked; on failure the user has already been
// told. The first setter that throws ends the run, and those after it are not called.
bool frmPreferences::SaveSettings()
{
    Settings &settings = Settings::shared();
    try {
        settings.SetSoundFile(txtSoundFile->text().trimmed());
        // This and the interval come from DefaultActions and PollMinutes and not from the
        // controls, so OkClick has to set both before calling here.
        settings.SetActionPreferences(DefaultActions());
        settings.SetFetchInterval(PollMinutes());
        // OkClick insists on a valid number just when escalation is checked. With it off the box
        // may hold anything, and text that gives no number is stored as 60.
        settings.SetEscalateMinutes(MinutesFrom(txtEscalateMinutes->text()).value_or(60));
        for (const SwitchRow &row : switchRows)
            (settings.*row.set)((this->*row.control)->isChecked());
    } catch (const SettingsError &error) {
        MsgBox(QStringLiteral("The preferences could not be saved.") + CRLF + CRLF + error.description(),
               MsgBoxStyle::Critical, AppTitle());
        return false;
    }
    return true;
}

// The key is the one given to the button in buildMessagesPage; a key not named here does nothing.
void frmPreferences::ToolbarClick(const QString &key)
{
    if (key == QLatin1String("Browse"))
        BrowseSoundFile();
    else if (key == QLatin1String("Play"))
        PlaySoundFile();
}

void frmPreferences::BrowseSoundFile()
{
    QFileDialog &box = *CommonDialog1;
    box.setWindowTitle(QStringLiteral("Select Sound File"));
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setNameFilter(QStringLiteral("Sound (*.wav)"));
    box.setDefaultSuffix(QStringLiteral("wav"));
    // The box starts on the file named in the text box when its folder is there, else without a name.
    const QFileInfo start(txtSoundFile->text().trimmed());
    // An empty box or a path ending in a slash has no file name and takes the other branch. The
    // file itself need not exist, since just its folder is checked.
    if (!start.fileName().isEmpty() && start.absoluteDir().exists()) {
        box.setDirectory(start.absolutePath());
        box.selectFile(start.fileName());
    } else {
        box.selectFile(QString());
    }
    if (box.exec() != QDialog::Accepted)
        return;
    // value(0) gives an empty string if the list is empty, where indexing would not be allowed.
    const QString chosen = box.selectedFiles().value(0).trimmed();
    // Changes the text box alone; the choice is stored when OK is clicked.
    if (!chosen.isEmpty())
        txtSoundFile->setText(chosen);
}

// Plays what the text box holds now, so a sound can be tried before it is saved.
void frmPreferences::PlaySoundFile()
{
    // In the background; whether it could be played is not reported.
    sndPlaySound(txtSoundFile->text().trimmed(), SoundFlags::Async);
}

void frmPreferences::HelpClick()
{
    // The manual belongs to the main window, as the main window's own help does.
    ShowHelpContext(parentWidget() ? parentWidget() : this, HelpContext::Preferences);
}

// Both minute boxes are checked before any value is set, so a rejected entry changes nothing and
// leaves the dialog open with the faulty text selected.
void frmPreferences::OkClick()
{
    const std::optional<int> minutes = MinutesFrom(tbMinutes->text());
    if (!minutes) {
        MsgBox(QStringLiteral("The new message interval requires a number between 0 and 9999."),
               MsgBoxStyle::OkOnly + MsgBoxStyle::Critical, AppTitle());
        tbMinutes->setFocus();
        tbMinutes->selectAll();
        return;
    }
    const std::optional<int> overdue = MinutesFrom(txtEscalateMinutes->text());
    // Zero is refused here although the interval accepts it as "never". The test for an empty
    // result comes first, because the value may be read only when there is one.
    if (chkEscalate->isChecked() && (!overdue || *overdue < 1)) {
        MsgBox(QStringLiteral("Calls are overdue after a number of minutes between 1 and 9999."),
               MsgBoxStyle::OkOnly + MsgBoxStyle::Critical, AppTitle());
        // The box is on the second page, which must be in front before the box can take the focus.
        tabPreferences->setCurrentIndex(1);
        txtEscalateMinutes->setFocus();
        txtEscalateMinutes->selectAll();
        return;
    }
    SetPollMinutes(*minutes);
    QString digits;
    for (int i = 0; i < 6; ++i) {
        // Builds the string LoadSettings reads back, in ascending order: the first, third and
        // sixth boxes checked give "025", and none checked gives an empty string.
        if (chMsg[i]->isChecked())
            digits += QChar(u'0' + i);
    }
    SetDefaultActions(digits);
    // After a failed save the dialog stays open, so the user can try again or cancel.
    if (SaveSettings())
        accept();
}
