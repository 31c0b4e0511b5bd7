// Renders the main window (a new slip, a message, the receipt view, a wide window), the About
// box, the preferences, the recipient pick list and the directory chooser to PNG files, so that
// anyone can look at them without a display: shot <folder>.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "mainwin/frmabout.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "settings/frmpreferences.h"
#include "settings/settings.h"
#include "tools/directorylist.h"
#include "tools/frmrecipients.h"
#include "tools/getdir.h"
#include "tools/getdir2.h"

namespace {

// A main window with a few messages, so that the list icons and the panels show.
class ShotWindow : public frmMain
{
public:
    void CountInboxMessages(int &total, int &unread) override
    {
        total = lvMsgs->topLevelItemCount();
        unread = 0;
        for (int i = 0; i < total; ++i)
            unread += lvMsgs->Icon(lvMsgs->topLevelItem(i)) <= 2 ? 1 : 0;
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(folder);
    std::printf("screen %s, %.0f dpi\n", qPrintable(QApplication::primaryScreen()->name()),
                QApplication::primaryScreen()->logicalDotsPerInchX());

    ShotWindow window;
    window.show();
    struct Row {
        const char *key, *name, *phone, *date;
        int icon;
    };
    const Row rows[] = {
        {"a", "Ann Lee", "555-1234", "2026/12/18    9:05 AM", 2},
        {"b", "Dana Ruiz", "555-8810", "2026/12/18    11:42 AM", 1},
        {"c", "Pat Quinn", "555-0199", "2026/12/17    4:17 PM", 3},
        {"d", "Lee Ward", "555-2750", "2026/12/17    2:30 PM", 4},
    };
    for (const Row &row : rows) {
        QTreeWidgetItem *item = window.lvMsgs->AddItem(QLatin1String(row.key), QLatin1String(row.name), row.icon);
        window.lvMsgs->SetSubItem(item, 1, QLatin1String(row.phone));
        window.lvMsgs->SetSubItem(item, 2, QLatin1String(row.date));
    }
    window.RefreshMsgCount();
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
    window.chMsg[0]->setChecked(true);
    window.chMsg[2]->setChecked(true);
    window.chMsg[5]->setChecked(true);
    for (int i = 6; i <= 9; ++i)
        window.chMsg[i]->setEnabled(true);
    window.chMsg[7]->setChecked(true);
    window.SetBorderPicture(2);
    window.laBy->setText(QStringLiteral("Dana Ruiz"));
    window.lblReceiptStatus->setText(QStringLiteral("(Received)"));
    window.chkReturnReceipt->setChecked(true);
    QApplication::processEvents();
    ok = Save(&window, folder + QStringLiteral("/main-filled.png")) && ok;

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

    frmPreferences preferences(&window);
    preferences.show();
    const char *const pages[] = {"messages", "composing", "logon"};
    for (int i = 0; i < 3; ++i) {
        preferences.tabPreferences->setCurrentIndex(i);
        QApplication::processEvents();
        ok = Save(&preferences, folder + QStringLiteral("/preferences-%1.png").arg(QLatin1String(pages[i]))) && ok;
    }
    preferences.close();
    ok = ShootRecipients(&window, folder) && ok;
    ok = ShootChooser(&window, folder) && ok;
    window.close();
    return ok ? 0 : 1;
}
