/*
 * Shows a small window about a new phone message and decides what becomes of the copy that shows
 * it. OK, Escape and the close box all lead to EndNotifier, which ends the copy; the other button
 * starts the program in this same copy first and then closes only the window. Tag carries that
 * difference to closeEvent.
 */
#include "startup/frmstubnotifier.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include "mainwin/imagelist.h"
#include "platform/designedform.h"
#include "platform/twips.h"
#include "startup/modstartup.h"
#include "mainwin/shutdown.h"

namespace {

constexpr int Width = 4995, Height = 1680;

} // namespace

frmStubNotifier::frmStubNotifier(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmStubNotifier"));
    // Main looks for this caption among the top-level windows, so a later delivery raises this
    // window instead of opening a second one.
    setWindowTitle(NotifierCaption());
    setFont(DesignFont(8.25, true));
    setFixedSize(TwipsToPixelsX(Width, this), TwipsToPixelsY(Height, this));

    auto *frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("fraImage"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    SetGeometryTwips(frame, 120, 180, 720, 720);
    Image1 = new QLabel(frame);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QSize iconSize(TwipsToPixelsX(480, this), TwipsToPixelsY(480, this));
    Image1->setPixmap(ImageList::Render(QStringLiteral(":/pictures/ringwell.svg"), iconSize, devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignCenter);
    // Needs the frame's geometry set first: contentsRect is what its border leaves free.
    Image1->setGeometry(frame->contentsRect());

    Label1 = new QLabel(QStringLiteral("You Have a New Phone Message"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(Label1, 960, 300, Width - 1080, 375);

    cbOK = new QPushButton(QStringLiteral("&OK"), this);
    cbOK->setObjectName(QStringLiteral("cbOK"));
    SetGeometryTwips(cbOK, 1440, 960, 1215, 375);
    cbRingdesk = new QPushButton(QStringLiteral("&Ringwell"), this);
    cbRingdesk->setObjectName(QStringLiteral("cbRingdesk"));
    SetGeometryTwips(cbRingdesk, 2880, 960, 1215, 375);

    connect(cbOK, &QPushButton::clicked, this, &frmStubNotifier::EndNotifier);
    connect(cbRingdesk, &QPushButton::clicked, this, &frmStubNotifier::cbRingdeskClick);
    // OK is the cancel button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Going through the button's click keeps Escape on the same path as OK.
    connect(escape, &QShortcut::activated, cbOK, &QPushButton::click);
}

void frmStubNotifier::showEvent(QShowEvent *event)
{
    // Placed once, when the window first shows: only then is its frame known.
    if (!m_placed) {
        // A later show leaves the window where the user has moved it.
        m_placed = true;
        PlaceOnScreen();
    }
    QWidget::showEvent(event);
}

void frmStubNotifier::PlaceOnScreen()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = frameGeometry().size();
    // Centred across, with a quarter of the spare height above: a frame 140 high on a screen of
    // 1080 starts 235 down. The area's origin keeps it on its own screen.
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 4);
}

void frmStubNotifier::cbRingdeskClick()
{
    StartNormally();
    // StartNormally may have ended this copy, for instance after handing over to a running one or
    // after a cancelled logon.
    if (ShutDownUnderWay())
        return;
    // Must be set before close(), which runs closeEvent at once; otherwise that would end the
    // program just started.
    Tag = QStringLiteral("1");
    close();
}

void frmStubNotifier::EndNotifier()
{
    // Unloading may already be under way: the close box came here through closeEvent.
    hide();
    ShutDown();
}

void frmStubNotifier::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (Tag != QLatin1String("1"))
        EndNotifier();
}
