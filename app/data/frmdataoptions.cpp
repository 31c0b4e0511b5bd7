#include "data/frmdataoptions.h"

#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "platform/shrinkfont.h"
#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "settings/settings.h"
#include "text/modtext.h"
#include "text/onscreen.h"

namespace {

const QString CallerFileName = QStringLiteral("rgwell.mdb");
const QString LogFileName = QStringLiteral("msglog.mdb");

// Designed layout, in twips: the dialog's client area and the place of both pages.
constexpr int FormWidth = 6000, FormHeight = 3675;
// The pages must stay inside the strip's border: the strip spans 120 to 5835 across and 60 to 3105
// down, the pages 330 to 5745 and 570 to 3015. That leaves 510 twips above them for the tabs and
// 90 at the right and bottom.
constexpr int PageLeft = 330, PageTop = 570, PageWidth = 5415, PageHeight = 2445;

QLabel *WrappedLabel(QWidget *page, const char *name, int left, int top, int width, int height)
{
    auto *label = Place(new QLabel(page), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// Lines of text keep above the control below them: where the font at hand would need more
// lines than that room holds (a screen of more dots per inch draws it wider than in proportion),
// a slightly condensed or smaller form of it. The label is at least its designed height.
void SetWrappedText(QLabel *label, const QString &text, const QWidget *below)
{
    label->setText(text);
    label->ensurePolished();
    const int room = below->y() - label->y();
    label->setFont(FittedFont(label->font(), [label, room](const QFont &form) {
        label->setFont(form);
        return label->heightForWidth(label->width()) <= room;
    }));
    label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
}

// On a case-sensitive file system only the same text, or another way of writing the same
// existing file, names the file already chosen.
bool SamePath(const QString &typed, const QString &stored)
{
    if (typed == stored)
        return true;
    // The canonical path resolves links and "..", so "/data/../data/log.mdb" matches
    // "/data/log.mdb". It is empty for a file that does not exist, hence the test below: without
    // it, two different missing files would count as the same one.
    const QString canonical = QFileInfo(typed).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(stored).canonicalFilePath();
}

// The file chooser of both Browse buttons: the file need not exist, but its folder must.
class DatabaseFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        // With nothing selected this is an empty string, and the base class decides what happens.
        // A folder is passed on as well, since the base class enters it instead of choosing it.
        const QString chosen = selectedFiles().value(0);
        if (!chosen.isEmpty() && !QFileInfo(chosen).isDir() && !QFileInfo(chosen).absoluteDir().exists()) {
            MsgBox(QStringLiteral("%1\r\nPath does not exist.\r\nCheck the path and try again.").arg(chosen),
                   MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, windowTitle());
            // Leaving without the base call keeps the chooser open, so the user can correct the
            // path.
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

frmDataOptions::frmDataOptions(QWidget *mainWindow, std::function<void()> rebindLogView)
    : QDialog(mainWindow, FixedDialogFlags(true))
    , m_rebindLogView(std::move(rebindLogView))
{
    setObjectName(QStringLiteral("frmDataOptions"));
    setWindowTitle(QStringLiteral("Caller Search Options"));
    const QFont controlFont = DesignFont(8.25);
    setFont(DesignFont(8.25, true));

    TabStrip1 = Place(new QTabWidget(this), "TabStrip1", 120, 60, 5715, 3045);
    TabStrip1->setFont(controlFont);
    // The strip draws the tabs and their border; the pages lie over it, one shown at a time.
    TabStrip1->addTab(new QWidget, QStringLiteral("Caller Search"));
    TabStrip1->addTab(new QWidget, QStringLiteral("Message Logging"));
    const char *const keys[] = {"CallerSearch", "MessageLogging"};
    for (int i = 0; i < 2; ++i) {
        TabStrip1->tabBar()->setTabData(i, QLatin1String(keys[i]));
        picTabFrames[i] = Place(new QWidget(this), i == 0 ? "picTabFrames0" : "picTabFrames1", PageLeft, PageTop,
                                PageWidth, PageHeight);
        picTabFrames[i]->setFont(controlFont);
    }
    buildCallerPage(picTabFrames[0]);
    buildLoggingPage(picTabFrames[1]);
    picTabFrames[1]->hide();
    connect(TabStrip1, &QTabWidget::currentChanged, this, &frmDataOptions::TabStripClick);
    // The pages are not inside the strip, so the strip's own Ctrl+Tab would not reach them.
    auto *nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextPage, &QShortcut::activated, this, [this] { TabStrip1->setCurrentIndex(1 - TabStrip1->currentIndex()); });
    auto *previousPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previousPage, &QShortcut::activated, this, [this] { TabStrip1->setCurrentIndex(1 - TabStrip1->currentIndex()); });

    cmdOK = Place(new QPushButton(QStringLiteral("&OK"), this), "cmdOK", 3060, 3210, 1230, 355);
    cmdCancel = Place(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel", 4560, 3210, 1230, 355);
    for (QPushButton *button : {cmdOK, cmdCancel})
        button->setFont(controlFont);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmDataOptions::OkClick);
    // Escape and the close box cancel as this button does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    CommonDialog1 = new DatabaseFileDialog(this);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));

    QWidget *const tabOrder[] = {TabStrip1, chDataEnabled, txtDirectory, cmdBrowse, chkMessageLogEnabled,
                                 txtLogFile, cmdBrowseLog, cmdOK, cmdCancel};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    setFixedSize(TwipsToRect(0, 0, FormWidth, FormHeight, this).size());
    FormLoad(mainWindow);
    // A feature switched on without a file is offered the default one, which the user sees.
    connect(chDataEnabled, &QCheckBox::toggled, this,
            [this](bool on) { OfferDefaultFile(on, txtDirectory, CallerFileName); });
    connect(chkMessageLogEnabled, &QCheckBox::toggled, this,
            [this](bool on) { OfferDefaultFile(on, txtLogFile, LogFileName); });
}

void frmDataOptions::OfferDefaultFile(bool on, QLineEdit *pathBox, const QString &name)
{
    if (on && pathBox->text().isEmpty())
        pathBox->setText(DefaultDataFile(name));
}

void frmDataOptions::buildCallerPage(QWidget *page)
{
    lblPrompt = WrappedLabel(page, "lblPrompt", 210, 180, 4875, 555);
    chDataEnabled = Place(new QCheckBox(QStringLiteral("&Enable Caller Search"), page), "chDataEnabled", 210, 870, 2775, 270);
    lblDirectory = new QLabel(QStringLiteral("Caller Search &Database:"), page);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory->move(TwipsToPixelsX(210, page), TwipsToPixelsY(1260, page));
    txtDirectory = Place(new QLineEdit(page), "txtDirectory", 210, 1530, 4785, 315);
    // With its box known, the label's "&" marks the access key and takes no room.
    lblDirectory->setBuddy(txtDirectory);
    lblDirectory->adjustSize();
    Label2 = Place(new QLabel(QStringLiteral("(Include Full Path and File Name)"), page), "Label2", 210, 1950, 2805, 225);
    cmdBrowse = Place(new QPushButton(QStringLiteral("&Browse..."), page), "cmdBrowse", 3930, 1920, 1065, 360);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmDataOptions::BrowseCallerFile);
}

void frmDataOptions::buildLoggingPage(QWidget *page)
{
    Label1[0] = WrappedLabel(page, "Label1_0", 210, 180, 4875, 705);
    chkMessageLogEnabled = Place(new QCheckBox(QStringLiteral("&Enable Message Logging"), page), "chkMessageLogEnabled",
                                 210, 870, 4410, 300);
    SetWrappedText(Label1[0],
                   QStringLiteral("Select Enable Message Logging to Save All Messages Sent or Received to a "
                                  "Message Log database.  Message Logging must be enabled for the Return "
                                  "Receipt feature to work."),
                   chkMessageLogEnabled);
    Label3 = Place(new QLabel(QStringLiteral("&Log File"), page), "Label3", 210, 1260, 885, 285);
    txtLogFile = Place(new QLineEdit(page), "txtLogFile", 210, 1530, 4785, 315);
    Label3->setBuddy(txtLogFile);
    Label4 = Place(new QLabel(QStringLiteral("(Include Full Path and File Name)"), page), "Label4", 210, 1950, 3015, 225);
    cmdBrowseLog = Place(new QPushButton(QStringLiteral("&Browse..."), page), "cmdBrowseLog", 3930, 1920, 1065, 375);
    connect(cmdBrowseLog, &QPushButton::clicked, this, &frmDataOptions::BrowseLogFile);
}

void frmDataOptions::FormLoad(QWidget *mainWindow)
{
    SetWrappedText(lblPrompt,
                   QStringLiteral("Caller Search uses type-ahead searching on a database of previous ")
                       + QStringLiteral("callers to auto-fill the name, company and phone number. "),
                   chDataEnabled);
    picTabFrames[1]->move(picTabFrames[0]->pos());
    Settings &settings = Settings::shared();
    // Each control on its own: a stored value that cannot be read leaves its control empty.
    try {
        chDataEnabled->setChecked(settings.CallerEnabled());
    } catch (const SettingsError &) {
    }
    try {
        txtDirectory->setText(settings.CallerMDB());
    } catch (const SettingsError &) {
    }
    try {
        chkMessageLogEnabled->setChecked(settings.MessageLogEnabled());
    } catch (const SettingsError &) {
    }
    try {
        txtLogFile->setText(settings.MessageLog());
    } catch (const SettingsError &) {
    }
    if (mainWindow)
        PlaceNearMain(this, mainWindow);
}

void frmDataOptions::TabStripClick(int index)
{
    // The strip reports -1 when it has no current tab; that must not reach the array below.
    if (index != 0 && index != 1)
        return;
    picTabFrames[index]->show();
    picTabFrames[1 - index]->hide();
}

void frmDataOptions::BrowseCallerFile()
{
    Browse(txtDirectory, QStringLiteral("Select Caller Search Database (RGWELL.MDB)"),
           QStringLiteral("Caller Search(*.mdb)"));
}

void frmDataOptions::BrowseLogFile()
{
    Browse(txtLogFile, QStringLiteral("Select Message Log Database (MSGLOG.MDB)"), QStringLiteral("Message Log (*.mdb)"));
}

void frmDataOptions::Browse(QLineEdit *pathBox, const QString &title, const QString &filter)
{
    QFileDialog &box = *CommonDialog1;
    // The box starts on the file named in the path box when its folder is there, else without
    // a name in the data folder, where the default files live.
    const QFileInfo start(pathBox->text());
    if (!pathBox->text().isEmpty() && start.isDir()) {
        box.setDirectory(start.absoluteFilePath());
        box.selectFile(QString());
    } else if (!start.fileName().isEmpty() && start.absoluteDir().exists()) {
        box.setDirectory(start.absolutePath());
        box.selectFile(start.fileName());
    } else {
        const QString data = DefaultDataFolder();
        box.setDirectory(data.isEmpty() ? QDir::homePath() : data);
        box.selectFile(QString());
    }
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile);
    box.setDefaultSuffix(QStringLiteral("mdb"));
    box.setWindowTitle(title);
    box.setNameFilter(filter);
    if (box.exec() != QDialog::Accepted)
        return;
    const QString chosen = box.selectedFiles().value(0).trimmed();
    if (!chosen.isEmpty())
        pathBox->setText(chosen);
}

void frmDataOptions::CheckLog(bool &accepted)
{
    accepted = false;
    Settings &settings = Settings::shared();
    const bool logging = chkMessageLogEnabled->isChecked();
    settings.SetMessageLogEnabled(logging);
    if (!logging) {
        accepted = true;
        return;
    }
    OfferDefaultFile(true, txtLogFile, LogFileName);
    const QString path = txtLogFile->text();
    if (path.isEmpty()) {
        // No data folder for the default file, which the user has been told.
        settings.SetMessageLogEnabled(false);
        return;
    }
    bool otherFile = false;
    bool usable = CheckDatabaseEngine();
    if (usable && DatabaseMissing(path)) {
        if (MsgBox(QStringLiteral("The Message Log Database Could Not Be Found.  Should A New Database Be Created?"),
                   MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error"))
            != MsgBoxAnswer::Yes) {
            usable = false;
        } else {
            CloseLogDatabase();
            usable = otherFile = CreateLogDatabase(path);
        }
    }
    if (!usable) {
        settings.SetMessageLogEnabled(false);
        return;
    }
    if (!SamePath(path, settings.MessageLog())) {
        settings.SetMessageLog(path);
        CloseLogDatabase();
        OpenLogDatabase();
        otherFile = true;
    }
    // A file made anew under the old name is another file too: the open log tab must leave
    // the one it still holds.
    if (otherFile && m_rebindLogView)
        m_rebindLogView();
    accepted = true;
}

void frmDataOptions::OkClick()
{
    try {
        bool logAccepted = false;
        CheckLog(logAccepted);
        if (!logAccepted) {
            SwitchCallerSearchOff();
            return;
        }
        Settings &settings = Settings::shared();
        bool callerOn = chDataEnabled->isChecked();
        settings.SetCallerEnabled(callerOn);
        if (callerOn && !CheckDatabaseEngine()) {
            SwitchCallerSearchOff();
            return;
        }
        if (callerOn)
            OfferDefaultFile(true, txtDirectory, CallerFileName);
        const QString path = txtDirectory->text();
        bool pathChanged = false;
        if (path.isEmpty()) {
            callerOn = false;
            settings.SetCallerEnabled(false);
            settings.SetCallerMDB(QString());
        } else if (!SamePath(path, settings.CallerMDB())) {
            settings.SetCallerMDB(path);
            pathChanged = true;
        }
        if (!callerOn) {
            // A caller file that is open stays open.
            accept();
            return;
        }
        if (DatabaseMissing(settings.CallerMDB())) {
            if (MsgBox(QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?"),
                       MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error"))
                != MsgBoxAnswer::Yes) {
                SwitchCallerSearchOff();
                return;
            }
            CloseCallerDatabase();
            if (!CreateCallerDatabase()) {
                SwitchCallerSearchOff();
                return;
            }
        }
        if (pathChanged) {
            CloseCallerDatabase();
            OpenCallerDatabase();
        }
        accept();
    } catch (const AppError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, AppTitle());
        SwitchCallerSearchOff();
    }
}

// The shared way out for each refusal in OkClick. It closes the dialog as accepted, since part of
// the settings may already be written.
void frmDataOptions::SwitchCallerSearchOff()
{
    // OkClick also calls this from its own catch block, where a second exception would leave the
    // slot, so a failed write has to be caught here.
    try {
        Settings::shared().SetCallerEnabled(false);
    } catch (const SettingsError &) {
        // The store refuses the write: nothing more can be done from here.
    }
    chDataEnabled->setChecked(false);
    accept();
}
