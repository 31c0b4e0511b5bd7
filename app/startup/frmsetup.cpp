/*
 * Runs the first-start setup as a wizard: the user picks a shared post office, a mail server or a
 * private post office, and ends with a mail profile written to disk. The page builders give each
 * page three callbacks, which fill it when it is shown, check it before it is left and name its
 * successor. The path runs from the choice to the server page or the post office page, then past
 * the people page for a shared office, and ends at the finish page. Answers stay in the widgets
 * and in m_newPeople, and later pages read the first page's radio buttons again. A server sign-on
 * is tried on leaving its page; post office users and the profile wait for Complete.
 */
#include "startup/frmsetup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <unistd.h>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/mailerror.h"
#include "mail/postoffice/postoffice.h"
#include "platform/messagebox.h"
#include "platform/secretmemory.h"
#include "platform/secretstore.h"
#include "settings/settings.h"

namespace {

// A page whose showing, checking and successor the setup gives it.
class SetupPage : public QWizardPage
{
public:
    // Runs when the page is entered by Next. QWizard does not call initializePage for a page
    // reached by Back, so what must be fresh there cannot rely on it.
    std::function<void()> shown;
    // Runs on Next or Finish; false keeps the user on the page, so the callback has to say why
    // before it returns false.
    std::function<bool()> check;
    // Gives the id of the following page. It is evaluated when the wizard asks, so it follows the
    // radio buttons as they stand then, and it must change nothing itself.
    std::function<int()> next;

    void initializePage() override
    {
        if (shown)
            shown();
    }
    // A page without a check can be left at any time.
    bool validatePage() override { return !check || check(); }
    // In QWizard -1 means that no page follows, which is what makes a page without a successor the
    // one that offers Finish.
    int nextId() const override { return next ? next() : -1; }
};

// A red line for refusals, with selectable text so that an error can be copied. ShowProblem fills
// and reveals it.
QLabel *ProblemLabel(QWidget *page, const char *name)
{
    auto *label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x9c, 0x1c, 0x1c));
    label->setPalette(palette);
    // Hidden explicitly, since otherwise it would appear together with its page, and an empty
    // label would take up room in the layout.
    label->hide();
    return label;
}

// Empty text hides the label, so the same call both reports a problem and clears an earlier one.
void ShowProblem(QLabel *label, const QString &problem)
{
    label->setText(problem);
    label->setVisible(!problem.isEmpty());
}

QLineEdit *LineBox(QWidget *page, const char *name)
{
    auto *box = new QLineEdit(page);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A label that names the box it stands beside, so that its access key reaches the box.
QLabel *BuddyLabel(const QString &caption, QWidget *buddy)
{
    // The label goes to the box's own parent, so the box must already have been created on its
    // page.
    auto *label = new QLabel(caption, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

QLabel *Explanation(QWidget *page, const QString &text)
{
    auto *label = new QLabel(text, page);
    label->setWordWrap(true);
    // The left margin sets the text in from the button above it, so that it reads as belonging to
    // that choice.
    label->setContentsMargins(24, 0, 0, 6);
    return label;
}

// Each entry shows a caption and carries as its data the word that Profile writes, so a caption
// can change without touching stored profiles.
QComboBox *SecurityBox(QWidget *page, const char *name, const QString &initial)
{
    auto *box = new QComboBox(page);
    box->setObjectName(QLatin1String(name));
    box->addItem(QStringLiteral("TLS"), QStringLiteral("tls"));
    box->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    // The initial value must be one of the two data words: findData gives -1 for anything else,
    // and the box would then open with nothing chosen.
    box->setCurrentIndex(box->findData(initial));
    return box;
}

// The default port shows in the empty box, as the profile gives it for the security chosen.
void FollowSecurity(QComboBox *security, QLineEdit *port, int tlsPort, int startTlsPort)
{
    // Captured by value, since the connection outlives this call. For IMAP the box opens on "tls"
    // and shows 993; choosing STARTTLS turns it to 143. This is placeholder text, so the box
    // itself stays empty and a typed port is not disturbed.
    const auto update = [=] {
        port->setPlaceholderText(QString::number(security->currentData() == QLatin1String("tls") ? tlsPort : startTlsPort));
    };
    // The port box is the connection's context, so the update stops when that box is destroyed.
    QObject::connect(security, &QComboBox::currentIndexChanged, port, update);
    // The box's initial choice was made before the connection existed, so the first placeholder
    // has to be set by hand.
    update();
}

// "~/x" as the shell reads it; any other path as given, made absolute.
QString FolderPath(const QString &typed)
{
    // With a home of /home/ann, "~/office/" becomes "/home/ann/office/" and then
    // "/home/ann/office". A form such as "~bob/x" is not expanded and counts as a relative path.
    QString path = typed.trimmed();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // Blank input stays empty instead of turning into some folder, so that CheckPostOffice can
    // refuse it. A relative path is taken from the current directory.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The mail system behind a profile, opened once: the first logon of a post office adds the
// user and makes the mailbox; a server checks the password. Throws MailError.
void SignOnOnce(const NewProfile &profile, const QString &password)
{
    // Registration comes before the lookup, so that the built-in kinds are there to be found.
    RegisterBuiltInBackends();
    const MailProfile made = profile.profile();
    const BackendKind *kind = FindBackendKind(made.kind);
    // Reported as a MailError like a failed logon, so that the callers need one catch for both.
    if (!kind)
        throw MailError(MailErrorNumber::Failure, QStringLiteral("Unknown kind of mail profile \"%1\"").arg(made.kind));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // open may throw, and the override cursor is a stack: without the guard a refused sign-on
    // would leave the wait cursor on for the whole program.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // What open returns is not kept. The call is made for its effects and for the exception that
    // tells of a failure.
    kind->open(made, SecretBytes::FromText(password));
}

// The order must match the header labels and the texts that ShowPeople puts into each row.
enum PeopleColumn { MailboxColumn, NameColumn, NoteColumn };

} // namespace

// All pages are built before the first is shown, because callbacks on one page read widgets of
// another: the post office page's successor, for instance, depends on optShared.
frmSetup::frmSetup(QWidget *parent)
    : QWizard(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Set Up Ringwell"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setPage(ChoicePage, buildChoicePage());
    setPage(PostOfficePage, buildPostOfficePage());
    setPage(PeoplePage, buildPeoplePage());
    setPage(ServerPage, buildServerPage());
    setPage(FinishPage, buildFinishPage());
    setStartId(ChoicePage);
    const struct {
        WizardButton which;
        const char *name;
    } buttons[] = {{BackButton, "cmdBack"}, {NextButton, "cmdNext"}, {FinishButton, "cmdFinish"}, {CancelButton, "cmdCancel"}};
    for (const auto &row : buttons)
        button(row.which)->setObjectName(QLatin1String(row.name));
    // Room for a server's name beside its port and security, in the font at hand.
    setMinimumWidth(fontMetrics().averageCharWidth() * 84);
}

// The three radio buttons share one parent, which makes them exclude each other. Their state is
// the sole record of the choice; the rest of the setup asks them directly.
QWizardPage *frmSetup::buildChoicePage()
{
    auto *page = new SetupPage;
    page->setObjectName(QStringLiteral("pageChoice"));
    page->setTitle(QStringLiteral("Welcome to Ringwell"));
    page->setSubTitle(QStringLiteral("Ringwell passes the office's telephone messages through its mail. "
                                     "How does this computer join your office?"));
    optShared = new QRadioButton(QStringLiteral("&Join the office's shared post office folder"), page);
    optShared->setObjectName(QStringLiteral("optShared"));
    optServer = new QRadioButton(QStringLiteral("Use the office's &mail server (IMAP and SMTP)"), page);
    optServer->setObjectName(QStringLiteral("optServer"));
    optPrivate = new QRadioButton(QStringLiteral("&Keep a post office of my own on this computer"), page);
    optPrivate->setObjectName(QStringLiteral("optPrivate"));
    // One button is checked from the start, so that code finding neither optServer nor optShared
    // checked may take the choice to be the private post office.
    optShared->setChecked(true);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(optShared);
    layout->addWidget(Explanation(page, QStringLiteral("The folder, on a share or on this computer, that the office's "
                                                       "copies of Ringwell use. Whoever set it up can tell you where it is.")));
    layout->addWidget(optServer);
    layout->addWidget(Explanation(page, QStringLiteral("Phone messages travel as mail through your own account on the "
                                                       "office's mail server.")));
    layout->addWidget(optPrivate);
    layout->addWidget(Explanation(page, QStringLiteral("For you alone: a trial, or messages you take for yourself.")));
    layout->addStretch();
    // Both kinds of post office use the same page, which ShowPostOffice adapts to the choice.
    page->next = [this] { return optServer->isChecked() ? ServerPage : PostOfficePage; };
    return page;
}

// Builds one page for the shared and the private post office. Title, subtitle and the visible
// folder widgets are left to ShowPostOffice, since the choice can change each time the user goes
// back.
QWizardPage *frmSetup::buildPostOfficePage()
{
    auto *page = new SetupPage;
    page->setObjectName(QStringLiteral("pagePostOffice"));
    txtFolder = LineBox(page, "txtFolder");
    txtFolder->setPlaceholderText(QStringLiteral("/srv/ringwell/postoffice"));
    cmdBrowseFolder = new QPushButton(QStringLiteral("Bro&wse..."), page);
    cmdBrowseFolder->setObjectName(QStringLiteral("cmdBrowseFolder"));
    lblPrivateFolder = new QLabel(page);
    lblPrivateFolder->setObjectName(QStringLiteral("lblPrivateFolder"));
    lblPrivateFolder->setWordWrap(true);
    txtMailbox = LineBox(page, "txtMailbox");
    // Proposed once, while building, and not in ShowPostOffice, so that a changed name survives
    // going back and forth.
    txtMailbox->setText(DefaultMailbox());
    txtDisplayName = LineBox(page, "txtDisplayName");
    txtDisplayName->setText(AccountDisplayName());
    lblPostOfficeProblem = ProblemLabel(page, "lblPostOfficeProblem");

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(txtFolder, 1);
    folderRow->addWidget(cmdBrowseFolder);
    auto *form = new QFormLayout;
    lblFolder = BuddyLabel(QStringLiteral("&Folder:"), txtFolder);
    form->addRow(lblFolder, folderRow);
    form->addRow(QString(), lblPrivateFolder);
    form->addRow(BuddyLabel(QStringLiteral("M&ailbox name:"), txtMailbox), txtMailbox);
    const QString rule = PostOffice::MailboxNameRule();
    // The rule is worded to stand inside a sentence, as the refusals use it; here it stands alone
    // and gets a capital.
    form->addRow(QString(), new QLabel(rule.left(1).toUpper() + rule.mid(1), page));
    form->addRow(BuddyLabel(QStringLiteral("Your na&me:"), txtDisplayName), txtDisplayName);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(lblPostOfficeProblem);
    layout->addStretch();

    connect(cmdBrowseFolder, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("The Shared Post Office"),
                                                                 txtFolder->text().trimmed());
        // A cancelled dialog gives an empty string, which must not wipe out a folder already
        // typed.
        if (!chosen.isEmpty())
            txtFolder->setText(chosen);
    });
    page->shown = [this] { ShowPostOffice(); };
    page->check = [this] { return CheckPostOffice(); };
    // A private post office has no colleagues to add, so it skips the people page.
    page->next = [this] { return optShared->isChecked() ? PeoplePage : FinishPage; };
    return page;
}

// Builds the list of colleagues. The page has no check, so it can be left with nobody added, and
// the names gathered here wait in m_newPeople until Complete.
QWizardPage *frmSetup::buildPeoplePage()
{
    auto *page = new SetupPage;
    page->setObjectName(QStringLiteral("pagePeople"));
    page->setTitle(QStringLiteral("The People of the Office"));
    page->setSubTitle(QStringLiteral("Colleagues in the post office's address book can be sent phone messages at "
                                     "once, before they first start Ringwell. Add those who are missing."));
    lvPeople = new QTreeWidget(page);
    lvPeople->setObjectName(QStringLiteral("lvPeople"));
    lvPeople->setHeaderLabels({QStringLiteral("Mailbox"), QStringLiteral("Name"), QString()});
    lvPeople->setRootIsDecorated(false);
    // The last column holds short notes, so the name column is made to take the spare width
    // instead.
    lvPeople->header()->setStretchLastSection(false);
    lvPeople->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    txtPersonMailbox = LineBox(page, "txtPersonMailbox");
    txtPersonName = LineBox(page, "txtPersonName");
    cmdAddPerson = new QPushButton(QStringLiteral("A&dd"), page);
    cmdAddPerson->setObjectName(QStringLiteral("cmdAddPerson"));
    cmdRemovePerson = new QPushButton(QStringLiteral("&Remove"), page);
    cmdRemovePerson->setObjectName(QStringLiteral("cmdRemovePerson"));
    lblPeopleProblem = ProblemLabel(page, "lblPeopleProblem");

    auto *row = new QHBoxLayout;
    row->addWidget(BuddyLabel(QStringLiteral("M&ailbox:"), txtPersonMailbox));
    row->addWidget(txtPersonMailbox, 2);
    row->addWidget(BuddyLabel(QStringLiteral("Na&me:"), txtPersonName));
    row->addWidget(txtPersonName, 3);
    row->addWidget(cmdAddPerson);
    row->addWidget(cmdRemovePerson);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lvPeople, 1);
    layout->addLayout(row);
    layout->addWidget(lblPeopleProblem);

    connect(cmdAddPerson, &QPushButton::clicked, this, &frmSetup::AddPerson);
    connect(txtPersonName, &QLineEdit::returnPressed, this, &frmSetup::AddPerson);
    connect(cmdRemovePerson, &QPushButton::clicked, this, &frmSetup::RemovePerson);
    page->shown = [this] { ShowPeople(); };
    page->next = [] { return FinishPage; };
    return page;
}

// Builds the mail account page. Boxes that may stay empty say in their placeholder what then
// applies, and Profile leaves their keys out.
QWizardPage *frmSetup::buildServerPage()
{
    auto *page = new SetupPage;
    page->setObjectName(QStringLiteral("pageServer"));
    page->setTitle(QStringLiteral("The Mail Server"));
    page->setSubTitle(QStringLiteral("Your mail account, as your mail program signs on to it. The password is never "
                                     "written to a file."));
    txtAddress = LineBox(page, "txtAddress");
    txtAddress->setPlaceholderText(QStringLiteral("name@example.com"));
    txtServerName = LineBox(page, "txtServerName");
    txtServerName->setText(AccountDisplayName());
    txtImapHost = LineBox(page, "txtImapHost");
    txtImapPort = LineBox(page, "txtImapPort");
    cboImapSecurity = SecurityBox(page, "cboImapSecurity", QStringLiteral("tls"));
    txtSmtpHost = LineBox(page, "txtSmtpHost");
    txtSmtpHost->setPlaceholderText(QStringLiteral("the IMAP server"));
    txtSmtpPort = LineBox(page, "txtSmtpPort");
    cboSmtpSecurity = SecurityBox(page, "cboSmtpSecurity", QStringLiteral("starttls"));
    txtUser = LineBox(page, "txtUser");
    txtUser->setPlaceholderText(QStringLiteral("the mail address"));
    txtPassword = LineBox(page, "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    chkKeepPassword = new QCheckBox(QStringLiteral("&Keep the password in the desktop's secret store"), page);
    chkKeepPassword->setObjectName(QStringLiteral("chkKeepPassword"));
    txtCaFile = LineBox(page, "txtCaFile");
    txtCaFile->setPlaceholderText(QStringLiteral("only for an office's own certificate authority"));
    cmdBrowseCaFile = new QPushButton(QStringLiteral("Bro&wse..."), page);
    cmdBrowseCaFile->setObjectName(QStringLiteral("cmdBrowseCaFile"));
    lblServerProblem = ProblemLabel(page, "lblServerProblem");
    for (QLineEdit *port : {txtImapPort, txtSmtpPort}) {
        // The validator restrains typing but lets the box be empty, which means the default port.
        // Each box owns its own validator.
        port->setValidator(new QIntValidator(1, 65535, port));
        port->setMaximumWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    }
    // These numbers are shown and not stored: an empty port box adds no key to the profile. They
    // therefore have to agree with the ports used for a profile without that key.
    FollowSecurity(cboImapSecurity, txtImapPort, 993, 143);
    FollowSecurity(cboSmtpSecurity, txtSmtpPort, 465, 587);

    // The boxes already exist, so the row only arranges them. The host takes the spare width, and
    // adding the row to the form hands over its ownership.
    const auto serverRow = [](QLineEdit *host, QLineEdit *port, QComboBox *security) {
        auto *row = new QHBoxLayout;
        row->addWidget(host, 1);
        row->addWidget(BuddyLabel(QStringLiteral("Port:"), port));
        row->addWidget(port);
        row->addWidget(security);
        return row;
    };
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(txtCaFile, 1);
    caRow->addWidget(cmdBrowseCaFile);
    auto *form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("Mail a&ddress:"), txtAddress), txtAddress);
    form->addRow(BuddyLabel(QStringLiteral("Your na&me:"), txtServerName), txtServerName);
    form->addRow(BuddyLabel(QStringLiteral("&IMAP server:"), txtImapHost), serverRow(txtImapHost, txtImapPort, cboImapSecurity));
    form->addRow(BuddyLabel(QStringLiteral("&SMTP server:"), txtSmtpHost), serverRow(txtSmtpHost, txtSmtpPort, cboSmtpSecurity));
    form->addRow(BuddyLabel(QStringLiteral("&User name:"), txtUser), txtUser);
    form->addRow(BuddyLabel(QStringLiteral("&Password:"), txtPassword), txtPassword);
    form->addRow(QString(), chkKeepPassword);
    form->addRow(BuddyLabel(QStringLiteral("&Certificate authority:"), txtCaFile), caRow);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(lblServerProblem);
    layout->addStretch();

    connect(cmdBrowseCaFile, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Certificate Authority"),
                                                            txtCaFile->text().trimmed(),
                                                            QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
        if (!chosen.isEmpty())
            txtCaFile->setText(chosen);
    });
    // The hidden state also serves as the record that no store answered: Complete tests it with
    // isHidden. By then another page is showing, so isVisible would be false even for a box that
    // had been offered.
    page->shown = [this] {
        // Offered only where a store answers: nothing is ever kept in the clear.
        chkKeepPassword->setVisible(SecretStoreService().available());
    };
    // Leaving this page makes a real sign-on, so Next can take a while and needs the server to be
    // reachable.
    page->check = [this] { return CheckServer(); };
    page->next = [] { return FinishPage; };
    return page;
}

// Builds the last page. It is given no successor, which makes it final, and its check is Complete:
// the wizard closes on Finish once that returns true.
QWizardPage *frmSetup::buildFinishPage()
{
    auto *page = new SetupPage;
    page->setObjectName(QStringLiteral("pageFinish"));
    page->setTitle(QStringLiteral("Ready to Start"));
    page->setSubTitle(QStringLiteral("Finish signs on and writes your mail profile; Tools > Preferences changes the rest later."));
    lblSummary = new QLabel(page);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    chkStartAtLogin = new QCheckBox(QStringLiteral("&Start Ringwell when I log in"), page);
    chkStartAtLogin->setObjectName(QStringLiteral("chkStartAtLogin"));
    chkStartAtLogin->setChecked(true);
    lblFinishProblem = ProblemLabel(page, "lblFinishProblem");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lblSummary);
    layout->addSpacing(12);
    layout->addWidget(chkStartAtLogin);
    layout->addWidget(Explanation(page, QStringLiteral("Ringwell then waits in the system tray (or minimised) from the "
                                                       "moment you log in, so that no phone message goes unannounced.")));
    layout->addWidget(lblFinishProblem);
    layout->addStretch();
    page->shown = [this] { ShowSummary(); };
    page->check = [this] { return Complete(); };
    return page;
}

// Meaningful for the two post office choices; with a server chosen it would still name the private
// folder, so callers rule that out first. For a shared office it is empty while no folder is
// typed.
QString frmSetup::PostOfficeFolder() const
{
    return optShared->isChecked() ? FolderPath(txtFolder->text()) : DefaultPostOfficePath();
}

// Runs each time the page is entered by Next, so it sets every widget that differs between the two
// choices both ways: a user may go back and pick the other one.
void frmSetup::ShowPostOffice()
{
    const bool shared = optShared->isChecked();
    QWizardPage *page = this->page(PostOfficePage);
    page->setTitle(shared ? QStringLiteral("The Shared Post Office") : QStringLiteral("Your Own Post Office"));
    page->setSubTitle(shared ? QStringLiteral("Where the office's post office is, and how you appear in its address book.")
                             : QStringLiteral("How you appear in its address book."));
    // The list mixes labels, boxes and buttons, and an initializer list needs one common type,
    // hence the casts.
    for (QWidget *widget : {static_cast<QWidget *>(lblFolder), static_cast<QWidget *>(txtFolder),
                            static_cast<QWidget *>(cmdBrowseFolder)})
        widget->setVisible(shared);
    lblPrivateFolder->setVisible(!shared);
    lblPrivateFolder->setText(QStringLiteral("Kept in %1.").arg(DefaultPostOfficePath()));
    // Clears a refusal left from an earlier visit, which may concern the other choice.
    ShowProblem(lblPostOfficeProblem, {});
    (shared ? txtFolder : txtMailbox)->setFocus();
}

// Tests go from the cheapest to the dearest: the texts, then the folder, then reading the address
// book. The first failure ends the check, so one problem is shown at a time.
bool frmSetup::CheckPostOffice()
{
    // Returns false, so that a test can report the problem and refuse the page in one return
    // statement.
    const auto refuse = [this](QLineEdit *box, const QString &problem) {
        ShowProblem(lblPostOfficeProblem, problem);
        box->setFocus();
        box->selectAll();
        return false;
    };
    // The tidied name goes back into the box, because Profile and ShowPeople read it from there: "
    // Ann " is shown, compared and stored as "ann".
    txtMailbox->setText(txtMailbox->text().trimmed().toLower());
    if (!PostOffice::IsValidMailboxName(txtMailbox->text()))
        return refuse(txtMailbox, QStringLiteral("\"%1\" is not a mailbox name: %2.")
                                      .arg(txtMailbox->text(), PostOffice::MailboxNameRule()));
    txtDisplayName->setText(CleanDisplayName(txtDisplayName->text()));
    if (txtDisplayName->text().isEmpty())
        return refuse(txtDisplayName, QStringLiteral("Your name is what colleagues see on your messages: type it in."));
    // The private folder is not tested here; Complete signs on to it and reports what goes wrong.
    if (!optShared->isChecked()) {
        ShowProblem(lblPostOfficeProblem, {});
        return true;
    }

    const QString folder = PostOfficeFolder();
    if (folder.isEmpty())
        return refuse(txtFolder, QStringLiteral("Type the folder of the office's post office, or choose it with Browse."));
    const QFileInfo info(folder);
    // A share that is not mounted must not turn into an empty folder on this computer.
    if (!info.isDir())
        return refuse(txtFolder, QStringLiteral("There is no folder %1. Is the share mounted? A new post office's folder is "
                                                "made first, for the office's group.").arg(folder));
    // Creating a file in a directory takes both write and search permission, so both are asked
    // for.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return refuse(txtFolder, QStringLiteral("You may not write in %1: ask whoever looks after it to add you to its "
                                                "group.").arg(folder));
    // exists follows links, so a link whose target is gone counts as absent. The isSymLink test
    // lets that case go on to the read below, which has the more exact error to show.
    const QFileInfo book(folder + QStringLiteral("/users"));
    if (!book.exists() && !book.isSymLink())
        return refuse(txtFolder, QStringLiteral("%1 holds no post office: its address book is missing. Is the share "
                                                "mounted? A new post office gets its address book from its "
                                                "administrator (ringwell-admin add-user).").arg(folder));
    try {
        // The list is thrown away. Reading it now brings an unreadable address book to light while
        // the folder can still be corrected.
        PostOffice(folder).users();
    } catch (const MailError &error) {
        return refuse(txtFolder, error.description());
    }
    ShowProblem(lblPostOfficeProblem, {});
    return true;
}

// Rebuilds the whole list from three sources: the address book on disk, the user, and the
// colleagues waiting in m_newPeople. It runs on entering the page and after each addition or
// removal, so the rows are not edited in place.
void frmSetup::ShowPeople()
{
    lvPeople->clear();
    QList<AddressEntry> book;
    try {
        // If the read fails, the book stays empty and the list still shows the user and the
        // waiting colleagues under the error.
        book = PostOffice(PostOfficeFolder()).users();
    } catch (const MailError &error) {
        ShowProblem(lblPeopleProblem, error.description());
    }
    const auto add = [this](const QString &mailbox, const QString &name, const QString &note) {
        auto *item = new QTreeWidgetItem(lvPeople, {mailbox, name, note});
        item->setToolTip(NameColumn, name);
    };
    bool listed = false;
    for (const AddressEntry &entry : book) {
        // An exact comparison will do, as CheckPostOffice has already put the mailbox name into
        // lower case.
        const bool self = entry.name == txtMailbox->text();
        listed = listed || self;
        add(entry.name, entry.displayName, self ? QStringLiteral("you") : QString());
    }
    // A new user enters the book at the first sign-on, in Complete, and is listed here beforehand.
    // With ann and bob in the book, cy as the user and dee waiting, the rows are ann, bob, cy
    // (you) and dee (to add).
    if (!listed)
        add(txtMailbox->text(), txtDisplayName->text(), QStringLiteral("you"));
    for (const AddressEntry &person : m_newPeople)
        add(person.name, person.displayName, QStringLiteral("to add"));
    // Widths are measured once the rows are in, since they depend on the contents.
    lvPeople->resizeColumnToContents(MailboxColumn);
    lvPeople->resizeColumnToContents(NoteColumn);
    txtPersonMailbox->setFocus();
}

// Puts a colleague on the waiting list without touching the post office, so cancelling the setup
// leaves the address book without them.
void frmSetup::AddPerson()
{
    const QString mailbox = txtPersonMailbox->text().trimmed().toLower();
    const QString name = CleanDisplayName(txtPersonName->text());
    const auto refuse = [this](QLineEdit *box, const QString &problem) {
        ShowProblem(lblPeopleProblem, problem);
        box->setFocus();
        box->selectAll();
    };
    if (!PostOffice::IsValidMailboxName(mailbox))
        return refuse(txtPersonMailbox,
                      QStringLiteral("\"%1\" is not a mailbox name: %2.").arg(mailbox, PostOffice::MailboxNameRule()));
    // The visible list serves as the check for duplicates, as it holds the book, the user and the
    // waiting colleagues together. The match ignores case, so "bob" is also refused beside an
    // entry spelled "Bob".
    if (!lvPeople->findItems(mailbox, Qt::MatchFixedString, MailboxColumn).isEmpty())
        return refuse(txtPersonMailbox, QStringLiteral("%1 is in the address book already.").arg(mailbox));
    // A colleague without a name is listed under the mailbox name, so the display name is not left
    // empty.
    m_newPeople.append(AddressEntry{mailbox, name.isEmpty() ? mailbox : name, PostOffice::AddressOf(mailbox)});
    ShowProblem(lblPeopleProblem, {});
    // The boxes are emptied after success alone; a refused entry stays for correction.
    txtPersonMailbox->clear();
    txtPersonName->clear();
    ShowPeople();
}

// Takes back a colleague who is still waiting. Entries already in the address book are not removed
// from it, whichever row is chosen.
void frmSetup::RemovePerson()
{
    QTreeWidgetItem *item = lvPeople->currentItem();
    if (!item)
        return;
    // The text is copied first, because ShowPeople clears the list and deletes the item.
    const QString mailbox = item->text(MailboxColumn);
    m_newPeople.removeIf([&](const AddressEntry &person) { return person.name == mailbox; });
    ShowPeople();
}

// Checks the boxes that must be filled and then signs on with them. User name, SMTP server and
// ports may be empty, since the profile does without those keys.
bool frmSetup::CheckServer()
{
    const auto refuse = [this](QWidget *box, const QString &problem) {
        ShowProblem(lblServerProblem, problem);
        box->setFocus();
        return false;
    };
    // The password is left out on purpose: blanks at its ends may be part of it.
    for (QLineEdit *box : {txtAddress, txtImapHost, txtImapPort, txtSmtpHost, txtSmtpPort, txtUser, txtCaFile})
        box->setText(box->text().trimmed());
    txtServerName->setText(CleanDisplayName(txtServerName->text()));
    if (!LooksLikeMailAddress(txtAddress->text()))
        return refuse(txtAddress, QStringLiteral("Type your mail address, as in name@example.com."));
    if (txtServerName->text().isEmpty())
        return refuse(txtServerName, QStringLiteral("Your name is what colleagues see on your messages: type it in."));
    if (txtImapHost->text().isEmpty())
        return refuse(txtImapHost, QStringLiteral("Type the name of the IMAP server, as in mail.example.com."));
    if (txtPassword->text().isEmpty())
        return refuse(txtPassword, QStringLiteral("Type the password of your mail account."));
    // The certificate file is optional, but once named it must be there; a directory does not
    // pass.
    if (!txtCaFile->text().isEmpty() && !QFileInfo(txtCaFile->text()).isFile())
        return refuse(txtCaFile, QStringLiteral("There is no file %1.").arg(txtCaFile->text()));
    try {
        // Profile builds the same values that Complete will save, so what is tried here is what
        // gets written.
        SignOnOnce(Profile(), Password());
    } catch (const MailError &error) {
        // The server's own message is shown whatever the cause, and the focus goes to the password
        // even if, say, the host was wrong.
        return refuse(txtPassword, error.description());
    }
    ShowProblem(lblServerProblem, {});
    return true;
}

void frmSetup::ShowSummary()
{
    // Each sentence is filled by one arg call with several texts, which replaces all places at
    // once: a "%1" within a typed name is left as it is. One waiting colleague gives "add 1
    // colleague", three give "add 3 colleagues".
    QString text;
    if (optServer->isChecked())
        text = QStringLiteral("Ringwell will sign on as %1 <%2> to the mail server %3.")
                   .arg(txtServerName->text(), txtAddress->text(), txtImapHost->text());
    else if (optShared->isChecked())
        text = QStringLiteral("Ringwell will sign on as %1 (%2) to the post office in %3%4.")
                   .arg(txtDisplayName->text(), txtMailbox->text(), PostOfficeFolder(),
                        m_newPeople.isEmpty() ? QString()
                                              : QStringLiteral(", and add %1 colleague%2 to its address book")
                                                    .arg(m_newPeople.size())
                                                    .arg(m_newPeople.size() == 1 ? QString() : QStringLiteral("s")));
    else
        text = QStringLiteral("Ringwell will keep a post office of your own in %1, with the mailbox %2 for %3.")
                   .arg(PostOfficeFolder(), txtMailbox->text(), txtDisplayName->text());
    lblSummary->setText(text);
    ShowProblem(lblFinishProblem, {});
}

// Turns the widgets into the profile's name and its list of keys and values. It expects boxes
// already tidied by CheckServer or CheckPostOffice. The password is not among the values; it
// travels separately through Password.
NewProfile frmSetup::Profile() const
{
    NewProfile profile;
    // An empty value adds no key, so that the default applies instead of an empty setting.
    const auto add = [&profile](const char *key, const QString &value) {
        if (!value.isEmpty())
            profile.values.append({QLatin1String(key), value});
    };
    if (optServer->isChecked()) {
        profile.name = QStringLiteral("Mail");
        add("Kind", QStringLiteral("imap"));
        add("Address", txtAddress->text());
        add("DisplayName", txtServerName->text());
        add("ImapHost", txtImapHost->text());
        add("ImapPort", txtImapPort->text());
        // The data word, "tls" or "starttls", is stored and not the caption.
        add("ImapSecurity", cboImapSecurity->currentData().toString());
        add("SmtpHost", txtSmtpHost->text());
        add("SmtpPort", txtSmtpPort->text());
        add("SmtpSecurity", cboSmtpSecurity->currentData().toString());
        add("User", txtUser->text());
        // Made absolute, so that the file is still found when the program starts in another
        // directory. An empty box is passed on as empty, and add then skips it.
        add("CaFile", txtCaFile->text().isEmpty() ? QString() : QFileInfo(txtCaFile->text()).absoluteFilePath());
        return profile;
    }
    profile.name = optShared->isChecked() ? QStringLiteral("Office") : QStringLiteral("Private");
    add("Kind", QStringLiteral("postoffice"));
    add("PostOffice", PostOfficeFolder());
    add("Mailbox", txtMailbox->text());
    add("DisplayName", txtDisplayName->text());
    return profile;
}

// Empty for a post office, even if a password was typed on the server page before the user went
// back and chose differently.
QString frmSetup::Password() const
{
    return optServer->isChecked() ? txtPassword->text() : QString();
}

// Does the work of Finish in a fixed order: sign on, add colleagues, save the profile, keep the
// password, set the start at login. A failure reported up to the saving keeps the wizard open with
// the reason shown, and no profile is written after a failed sign-on.
bool frmSetup::Complete()
{
    const NewProfile profile = Profile();
    try {
        if (!optServer->isChecked()) {
            // A server was already signed on to in CheckServer, so this is for post offices. It
            // comes before the colleagues are added, because the first logon sets up the user and
            // the mailbox.
            SignOnOnce(profile, {});
            const PostOffice office(PostOfficeFolder());
            for (const AddressEntry &person : m_newPeople)
                office.addUser(person.name, person.displayName);
        }
    } catch (const MailError &error) {
        ShowProblem(lblFinishProblem, error.description());
        return false;
    }
    // From here on the profile exists, and later trouble no longer holds up the setup.
    if (!SaveNewProfile(profile)) {
        ShowProblem(lblFinishProblem, QStringLiteral("The mail profile cannot be written to %1.").arg(ProfilesPath()));
        return false;
    }
    // Not kept, the password is asked at the next start, as the logon dialog does.
    if (optServer->isChecked() && !chkKeepPassword->isHidden() && chkKeepPassword->isChecked()) {
        // Stored under a name made from the profile's, and after the profile is saved, so that a
        // failed save leaves no password behind. The local text is wiped once it has been handed
        // over.
        QString password = Password();
        SecretStoreService().write(PasswordSecretName(profile.name), password);
        Wipe(password);
    }
    try {
        Settings::shared().SetStartAtLogin(chkStartAtLogin->isChecked());
    } catch (const SettingsError &error) {
        // The profile is written: the setup is done, and the preferences can try again.
        MsgBox(QStringLiteral("Ringwell cannot set itself to start when you log in; Tools > Preferences can try "
                              "again.\r\n\r\n") + error.description(),
               MsgBoxStyle::Exclamation, AppTitle());
    }
    return true;
}

// Three outcomes for the caller: no value when the user cancelled, an empty text for a post
// office, and the typed password for a server. The password is returned even when it was not kept,
// so it can serve this first session without being asked again.
std::optional<QString> RunFirstStartSetup(QWidget *parent)
{
    frmSetup setup(parent);
    if (setup.exec() != QDialog::Accepted)
        return std::nullopt;
    return setup.Password();
}
