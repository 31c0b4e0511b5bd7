// Renders the main window (a new slip, a message, the receipt view, a wide window) and the About
// box to PNG files, so that anyone can look at them without a display: shot <folder>.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "mainwin/frmabout.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"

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
    window.close();
    return ok ? 0 : 1;
}
