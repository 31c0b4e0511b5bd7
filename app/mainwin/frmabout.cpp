#include "mainwin/frmabout.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "mainwin/imagelist.h"
#include "platform/designedform.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "platform/versioninfo.h"

QString frmAbout::VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("Version  %1.%2.%3").arg(major).arg(minor).arg(revision);
}

frmAbout::frmAbout(QWidget *mainWindow)
    : QDialog(mainWindow, FixedDialogFlags(false))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(AppTitle());
    const VersionInfo version = ProgramVersion();

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(ImageList::Render(QStringLiteral(":/pictures/ringwell.svg"), QSize(48, 48), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = new QLabel(version.productName, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(VersionLine(version.major, version.minor, version.revision), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCompany = new QLabel(version.companyName, this);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    lblCopyright = new QLabel(version.legalCopyright, this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdOK->setMinimumWidth(TwipsToPixelsX(1260, this));
    // OK is also the cancel button: Escape closes the box the same way.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->addWidget(icon, 0, 0, 4, 1);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblCompany, 2, 1);
    grid->addWidget(lblCopyright, 3, 1);
    grid->setRowMinimumHeight(4, 8);
    grid->addWidget(line, 5, 0, 1, 2);
    grid->addWidget(cmdOK, 6, 0, 1, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The box's frame stands 1200 twips right of and below the main window's. A window manager
    // frames the box as it framed the main window, so placing the box's client area by the main
    // window's puts the frame there before the box has one.
    if (mainWindow) {
        adjustSize();
        const QPoint offset(TwipsToPixelsX(1200, mainWindow), TwipsToPixelsY(1200, mainWindow));
        setGeometry(QRect(mainWindow->geometry().topLeft() + offset, size()));
    }
}

void frmAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Some window managers give every dialog a minimise button, and minimising a dialog hides
    // the window it belongs to as well; with no task bar nothing brings either back. The box
    // comes straight back instead, and its main window with it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &frmAbout::ComeBack);
}

void frmAbout::ComeBack()
{
    if (QWidget *owner = parentWidget(); owner && owner->window()->isMinimized())
        owner->window()->showNormal();
    if (isMinimized())
        showNormal();
}
