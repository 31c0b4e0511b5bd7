#include "mainwin/frmabout.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "mainwin/imagelist.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "platform/versioninfo.h"

QString frmAbout::VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("Version  %1.%2.%3").arg(major).arg(minor).arg(revision);
}

frmAbout::frmAbout(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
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

    if (mainWindow)
        move(mainWindow->pos() + QPoint(TwipsToPixelsX(1200, mainWindow), TwipsToPixelsY(1200, mainWindow)));
}
