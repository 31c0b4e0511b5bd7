#include "mainwin/frmnotify.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "platform/designedform.h"
#include "platform/twips.h"
#include "text/modtext.h"
#include "text/onscreen.h"

namespace {

constexpr int Width = 4965, Height = 1665;

} // namespace

frmNotify::frmNotify(const QIcon &icon, std::function<void()> goToRingwell)
    // A tool window: not in the task bar; a fixed border without minimise or maximise box.
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmNotify"));
    setWindowTitle(Caption());
    setWindowIcon(icon);
    setFont(DesignFont(8.25));
    setFixedSize(TwipsToPixelsX(Width, this), TwipsToPixelsY(Height, this));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    SetGeometryTwips(Image1, 240, 240, 480, 480);
    Image1->setPixmap(icon.pixmap(Image1->size()));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(DesignFont(9.75));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetGeometryTwips(Label1, 960, 240, Width - 960 - 240, 600);

    cmdRingwell = new QPushButton(QStringLiteral("Go To Ringwell"), this);
    cmdRingwell->setObjectName(QStringLiteral("cmdRingwell"));
    cmdRingwell->setDefault(true);
    SetGeometryTwips(cmdRingwell, 945, 1020, 1695, 375);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    SetGeometryTwips(cmdClose, 2820, 1020, 1215, 375);

    connect(cmdRingwell, &QPushButton::clicked, this, [this, goToRingwell] {
        goToRingwell();
        accept();
    });
    // Close is the cancel button: Escape and the close box reject the dialog too.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void frmNotify::showEvent(QShowEvent *event)
{
    // Placed when it first shows: only then is its frame known.
    if (!m_placed) {
        m_placed = true;
        CenterForm(this);
    }
    QDialog::showEvent(event);
}
