// Renders the main window (a new slip, a message, the receipt view, a wide window), a composed
// and an opened slip, the About box, the new-message pop-up, the preferences, the data options,
// the pages of the first start's setup, the recipient pick list, the directory chooser and the
// print dialog to PNG files, and the printed slip and pending list to PDF files, so that anyone
// can look at them without a display: shot <folder>. Last, the calls not yet returned.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <memory>

#include "data/frmdataoptions.h"
#include "data/moddatafollowups.h"
#include "mail/mapi/profiles.h"
#include "mail/messages.h"
#include "mail/modmail.h"
#include "mail/postoffice/postoffice.h"
#include "mainwin/frmabout.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmnotify.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "phonemsg/notetext.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/printer.h"
#include "settings/frmpreferences.h"
#include "settings/settings.h"
#include "startup/frmsetup.h"
#include "tools/directorylist.h"
#include "tools/frmprintmsg.h"
#include "tools/frmrecipients.h"
#include "tools/getdir.h"
#include "tools/getdir2.h"
#include "tools/printpending.h"

namespace {

// No one is there to answer a box: each is said on standard output and answered yes (the log
// view, for one, offers to make the log file it shows), but the printouts are read back, not
// opened in the desktop's viewer.
class SayingBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &text, int, const QString &title) override
    {
        std::printf("box \"%s\": %s\n", qPrintable(title), qPrintable(text));
        return text.endsWith(QLatin1String("Open it now?")) ? MsgBoxAnswer::No : MsgBoxAnswer::Yes;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &defaultText) override
    {
        return defaultText;
    }
};

bool Save(QWidget *widget, const QString &path)
{
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

void WriteFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

// The pick list with a few names, one of them selected.
bool ShootRecipients(QWidget *main, const QString &folder)
{
    const QString list = Settings::shared().RecipsFile();
    QDir().mkpath(QFileInfo(list).path());
    WriteFile(list, "Ann Lee\r\nbob Marsh\r\nDana Ruiz\r\nLee Ward\r\nPat Quinn\r\n");
    frmRecipients recipients(main, {});
    recipients.show();
    recipients.txtRecipient->setText(QStringLiteral("Sam Okafor"));
    recipients.lstRecipients->item(2)->setSelected(true);
    QApplication::processEvents();
    return Save(&recipients, folder + QStringLiteral("/recipients.png"));
}

// The chooser on a folder with a few subfolders and files, then the create box over it.
bool ShootChooser(QWidget *main, const QString &folder)
{
    const QString office = QDir::homePath() + QStringLiteral("/Office");
    for (const char *name : {"Archive", "Phone Lists", "Reports"})
        QDir().mkpath(office + QLatin1Char('/') + QLatin1String(name));
    for (const char *name : {"msglog.mdb", "recips.lst", "rgwell.mdb"})
        WriteFile(office + QLatin1Char('/') + QLatin1String(name), "x");
    GetDir chooser(main);
    chooser.setWindowTitle(QStringLiteral("Choose Directory"));
    chooser.Label1->setText(QStringLiteral("Select the directory for the recipient pick list data file (RECIPS.LST)."));
    chooser.Dir1->setPath(office);
    chooser.show();
    QApplication::processEvents();
    bool ok = Save(&chooser, folder + QStringLiteral("/getdir.png"));

    GetDir2 create(&chooser);
    create.tbName->setText(QStringLiteral("Clients"));
    create.show();
    QApplication::processEvents();
    ok = Save(&create, folder + QStringLiteral("/getdir2.png")) && ok;
    return ok;
}

// Each page of the first start's setup, filled in as a newcomer joining the office would: the
// shared post office in a folder of this home where two colleagues have started already.
bool ShootSetup(QWidget *main, const QString &folder)
{
    const QString office = QDir::homePath() + QStringLiteral("/Office/postoffice");
    QDir().mkpath(office);
    PostOffice(office).addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    PostOffice(office).addUser(QStringLiteral("dana"), QStringLiteral("Dana Ruiz"));
    frmSetup setup(main);
    setup.txtMailbox->setText(QStringLiteral("pat"));
    setup.txtDisplayName->setText(QStringLiteral("Pat Quinn"));
    setup.txtAddress->setText(QStringLiteral("pat@example.com"));
    setup.txtServerName->setText(QStringLiteral("Pat Quinn"));
    setup.txtImapHost->setText(QStringLiteral("mail.example.com"));
    setup.txtPassword->setText(QStringLiteral("password"));
    setup.show();
    const struct {
        frmSetup::PageId page;
        const char *name;
    } pages[] = {
        {frmSetup::ChoicePage, "choice"}, {frmSetup::PostOfficePage, "postoffice"}, {frmSetup::PeoplePage, "people"},
        {frmSetup::ServerPage, "server"}, {frmSetup::FinishPage, "finish"},
    };
    bool ok = true;
    for (const auto &row : pages) {
        setup.optServer->setChecked(row.page == frmSetup::ServerPage);
        setup.optShared->setChecked(row.page != frmSetup::ServerPage);
        // Straight to the page, as if the ones before it had been through.
        // The post office as the README shows it; the people's page reads the real one.
        setup.txtFolder->setText(row.page == frmSetup::PostOfficePage ? QStringLiteral("/srv/ringwell/postoffice") : office);
        setup.setStartId(row.page);
        setup.restart();
        if (row.page == frmSetup::PeoplePage) {
            setup.txtPersonMailbox->setText(QStringLiteral("bob"));
            setup.txtPersonName->setText(QStringLiteral("Bob Marsh"));
            setup.cmdAddPerson->click();
            setup.txtPersonMailbox->setText(QStringLiteral("lee"));
            setup.txtPersonName->setText(QStringLiteral("Lee Ward"));
        }
        QApplication::processEvents();
        ok = Save(&setup, folder + QStringLiteral("/setup-%1.png").arg(QLatin1String(row.name))) && ok;
    }
    setup.close();
    return ok;
}

// A new slip as the composer fills it and as typed in, plain and urgent; then, on a post office
// of this home, that slip sent to oneself, fetched, opened and a follow-up box ticked.
bool ShootSlips(frmMain &window, const QString &folder)
{
    SetDefaultActions(QStringLiteral("02"));
    window.ComposeMessage();
    const std::pair<int, const char *> typed[] = {
        {3, "Pat Quinn"}, {4, "Ann Lee"}, {5, "Lee & Partners"}, {6, "555-1234"},
        {7, "Needs the quote for the new office by Friday.\r\nShe is in until five."},
    };
    for (const auto &[box, text] : typed)
        window.SetSlipText(box, QString::fromUtf8(text));
    QApplication::processEvents();
    bool ok = Save(&window, folder + QStringLiteral("/composed.png"));
    // The widest captions, bold: Returned Call and Will Call Back.
    for (int box : {1, 3, 5})
        window.chMsg[box]->setChecked(true);
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/composed-urgent.png")) && ok;

    if (!LogonMail()) {
        std::printf("FAILED to sign on to the post office\n");
        return false;
    }
    window.SetSlipText(3, DefaultMailbox());
    window.SendSlip();
    window.FetchPhoneMessages(true, std::nullopt);
    if (window.lvMsgs->topLevelItemCount() == 0) {
        std::printf("FAILED to receive the slip sent\n");
        return false;
    }
    window.lvMsgs->setCurrentItem(window.lvMsgs->topLevelItem(0));
    window.OpenSelectedMessage();
    window.chMsg[6]->setChecked(true);
    window.chMsg[7]->setChecked(true);
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/opened.png")) && ok;
    SignOffMail();
    return ok;
}

// Callbacks Due on a log of this home: calls sent, one left a message, one tried again, one
// called back (so not listed), one overdue with escalation on, at a clock an hour on.
bool ShootOpenCalls(frmMain &window, const QString &folder)
{
    if (!LogonMail()) {
        std::printf("FAILED to sign on to the post office\n");
        return false;
    }
    Settings &settings = Settings::shared();
    settings.SetMessageLogEnabled(true);
    settings.SetEscalate(true);
    settings.SetEscalateMinutes(45);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    QDateTime now = start;
    SetClock([&now] { return now; });
    const struct {
        const char *caller, *phone;
        int followUp;  // the box the recipient ticks, -1 for none
        int minutesLater;
    } calls[] = {
        {"Ann Lee", "555-1234", -1, 0},
        {"Dana Ruiz", "555-8810", Action::LeftMessage, 20},
        {"Pat Quinn", "555-0199", Action::FollowUpReturnedCall, 10},
        {"Lee Ward", "555-2750", Action::TryAgain, 15},
    };
    for (const auto &call : calls) {
        now = now.addSecs(60L * call.minutesLater);
        window.ComposeMessage();
        window.SetSlipText(3, DefaultMailbox());
        window.SetSlipText(4, QString::fromUtf8(call.caller));
        window.SetSlipText(6, QString::fromUtf8(call.phone));
        window.SendSlip();
    }
    // What the recipients' copies would tell of them, as the log takes it.
    qint32 id = 0;
    for (const auto &call : calls) {
        ++id;
        const auto action = FollowUpOfBox(call.followUp);
        if (!action)
            continue;
        FollowUp followUp{QString::number(id), *action, QStringLiteral("Sam Okafor"), now.addSecs(-60L * (4 - id)), {}};
        TakeFollowUp(followUp, [](const QStringList &) { return true; });
    }
    now = start.addSecs(3600);
    window.GetMessages();
    window.SelectTab(TabKey::OpenCalls);
    window.UpdateStatusBar();
    QApplication::processEvents();
    const bool ok = Save(&window, folder + QStringLiteral("/opencalls.png"));
    window.SelectTab(TabKey::Pending);
    SetClock({});
    settings.SetEscalate(false);
    SignOffMail();
    return ok;
}

// The print dialog over the slip, and the page it prints as a PDF file, which scripts/shot
// turns into a picture.
bool ShootPrintout(frmMain &window, const QString &folder)
{
    const SlipControls slip{window.tbMsg, window.chMsg};
    QPrinter &printer = Printers().currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + QStringLiteral("/printout.pdf"));
    frmPrintMsg dialog(&window, slip);
    dialog.ShowDevice();
    PlaceOverMain(&window, &dialog);
    dialog.show();
    QApplication::processEvents();
    bool ok = Save(&dialog, folder + QStringLiteral("/printmsg.png"));
    dialog.close();
    QFile::remove(printer.outputFileName());
    PrintShownMessage(slip);
    ok = QFile::exists(printer.outputFileName()) && ok;
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(printer.outputFileName()));
    return ok;
}

// Three pending messages, the last with a long note, printed as a PDF file.
bool ShootPendingPrintout(const QString &folder)
{
    const struct {
        const char *to, *date, *time, *caller, *company, *phone, *actions, *note;
    } rows[] = {
        {"Pat Quinn", "12/18/2026", "9:05 AM", "Ann Lee", "Lee & Partners", "555-1234", "025",
         "Needs the quote for the new office by Friday."},
        {"Pat Quinn", "12/18/2026", "11:42 AM", "Dana Ruiz", "Acme Tool Supply", "555-8810", "1", "Returned your call."},
        {"Pat Quinn", "12/17/2026", "4:17 PM", "Søren Þórsson", "Müller & Söhne", "+45 3312 0199", "04",
         "Came by with the signed contract and the keys for the storeroom. He will be back on Monday morning to go "
         "through the inventory with you, and asks that somebody from accounts joins, since two invoices from "
         "October are still open."},
    };
    Messages &messages = Messages::shared();
    messages.Clear();
    for (const auto &row : rows) {
        PhoneMessage message;
        message.to = QString::fromUtf8(row.to);
        message.date = QString::fromUtf8(row.date);
        message.time = QString::fromUtf8(row.time);
        message.caller = QString::fromUtf8(row.caller);
        message.company = QString::fromUtf8(row.company);
        message.phone = QString::fromUtf8(row.phone);
        for (const char *digit = row.actions; *digit; ++digit)
            message.actions.set(*digit - '0');
        message.note = QString::fromUtf8(row.note);
        const QString id = QString::number(messages.Count() + 1);
        messages.Add(id, BuildPhoneSubject(message), QStringLiteral("2026/12/18 09:05"), false, message.caller, QString())
            ->SetNoteText(BuildNoteText(message));
    }
    QPrinter &printer = Printers().currentPrinter();
    printer.setOutputFileName(folder + QStringLiteral("/pending.pdf"));
    QFile::remove(printer.outputFileName());
    PrintPendingMessages();
    const bool ok = QFile::exists(printer.outputFileName());
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(printer.outputFileName()));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(folder);
    std::printf("screen %s, %.0f dpi\n", qPrintable(QApplication::primaryScreen()->name()),
                QApplication::primaryScreen()->logicalDotsPerInchX());

    InstallMessageBoxService(std::make_unique<SayingBoxes>());
    frmMain window;
    window.show();
    // A few messages in the collection a fetch fills, so that the list icons and the panels show.
    struct Row {
        const char *key, *subject, *received;
        bool read;
    };
    const Row rows[] = {
        {"a", "PHONE: ! Ann Lee\t555-1234", "2026/12/18 09:05", false},
        {"b", "PHONE: Dana Ruiz\t555-8810", "2026/12/18 11:42", false},
        {"c", "PHONE: Pat Quinn\t555-0199", "2026/12/17 16:17", true},
        {"d", "PHONE: ! Lee Ward\t555-2750", "2026/12/17 14:30", true},
    };
    for (const Row &row : rows)
        Messages::shared().Add(QLatin1String(row.key), QString::fromUtf8(row.subject), QLatin1String(row.received), row.read,
                               QStringLiteral("Ann Lee"), QString());
    window.ShowPendingList();
    window.UpdateStatusBar();
    QApplication::processEvents();
    bool ok = Save(&window, folder + QStringLiteral("/main.png"));

    window.SetSlipText(1, QStringLiteral("12/18/2026"));
    window.SetSlipText(2, QStringLiteral("9:05 AM"));
    window.SetSlipText(3, QStringLiteral("Pat Quinn"));
    window.SetSlipText(4, QStringLiteral("Ann Lee"));
    window.SetSlipText(5, QStringLiteral("Lee & Partners"));
    window.SetSlipText(6, QStringLiteral("555-1234"));
    window.SetSlipText(7, QStringLiteral("Needs the quote for the new office by Friday."));
    // Filled as a received message is, so that the follow-up box does not save.
    window.FillingSlip = true;
    window.chMsg[0]->setChecked(true);
    window.chMsg[2]->setChecked(true);
    window.chMsg[5]->setChecked(true);
    for (int i = 6; i <= 9; ++i)
        window.chMsg[i]->setEnabled(true);
    window.chMsg[7]->setChecked(true);
    window.FillingSlip = false;
    window.laBy->setText(QStringLiteral("Dana Ruiz"));
    window.lblReceiptStatus->setText(QStringLiteral("(Received)"));
    window.chkReturnReceipt->setChecked(true);
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/main-filled.png")) && ok;
    // Printed while the slip is filled: a change of tab empties it.
    ok = ShootPrintout(window, folder) && ok;

    // The receipt view: a logged message with the Ignore button in the receipt status's place.
    window.SelectTab(QStringLiteral("ReceiptRequested"));
    window.SetSlipText(3, QStringLiteral("Pat Quinn"));
    window.SetSlipText(4, QStringLiteral("Ann Lee"));
    window.chkReturnReceipt->setChecked(true);
    window.lblReceiptStatus->hide();
    window.cmdIgnore->show();
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/main-receipt.png")) && ok;
    window.SelectTab(QStringLiteral("Pending"));

    window.resize(800, 560);
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/main-wide.png")) && ok;

    frmAbout about(&window);
    about.show();
    QApplication::processEvents();
    ok = Save(&about, folder + QStringLiteral("/about.png")) && ok;
    about.close();

    // The pop-up unloads itself when it closes.
    auto *popup = new frmNotify(window.windowIcon(), [] {});
    popup->Label1->setText(QStringLiteral("You have 2 new phone message(s)"));
    popup->show();
    QApplication::processEvents();
    ok = Save(popup, folder + QStringLiteral("/notify.png")) && ok;
    popup->close();

    frmPreferences preferences(&window);
    preferences.show();
    const char *const pages[] = {"messages", "composing", "logon"};
    for (int i = 0; i < 3; ++i) {
        preferences.tabPreferences->setCurrentIndex(i);
        QApplication::processEvents();
        ok = Save(&preferences, folder + QStringLiteral("/preferences-%1.png").arg(QLatin1String(pages[i]))) && ok;
    }
    preferences.close();

    // The dialog as the user fills it in: the settings stay as they are, for the shots after it.
    frmDataOptions dataOptions(&window, {});
    dataOptions.chDataEnabled->setChecked(true);
    dataOptions.txtDirectory->setText(QDir::homePath() + QStringLiteral("/Office/rgwell.mdb"));
    dataOptions.txtLogFile->setText(QDir::homePath() + QStringLiteral("/Office/msglog.mdb"));
    dataOptions.show();
    const char *const dataPages[] = {"caller", "logging"};
    for (int i = 0; i < 2; ++i) {
        dataOptions.TabStrip1->setCurrentIndex(i);
        QApplication::processEvents();
        ok = Save(&dataOptions, folder + QStringLiteral("/dataoptions-%1.png").arg(QLatin1String(dataPages[i]))) && ok;
    }
    dataOptions.close();
    ok = ShootRecipients(&window, folder) && ok;
    ok = ShootChooser(&window, folder) && ok;
    ok = ShootPendingPrintout(folder) && ok;
    ok = ShootSetup(&window, folder) && ok;
    ok = ShootSlips(window, folder) && ok;
    ok = ShootOpenCalls(window, folder) && ok;
    window.close();
    return ok ? 0 : 1;
}
