// Where the main window stands and how its controls follow its size: the stored placement and
// the resize rules.
#include "mainwin/frmmain.h"

#include <QGuiApplication>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>

#include <cmath>

#include "mainwin/frmmainlayout.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/twips.h"
#include "settings/settingsstore.h"
#include "text/modtext.h"
#include "text/onscreen.h"

using namespace frmMainLayout;

namespace {

// Tells whether a value still lies in -32768 to 32767 once rounded. Halves round to the even
// neighbour, so -32768.5 becomes -32768 and passes, while 32767.5 would become 32768 and fails.
bool Fits16Bits(double value)
{
    return std::isfinite(value) && value >= -32768.5 && value < 32767.5;
}

// How far apart two rectangles are (0 when they touch or overlap), squared.
qint64 DistanceSquared(const QRect &a, const QRect &b)
{
    // The gap is widened to 64 bits before it is squared, so large gaps cannot overflow an int.
    const qint64 dx = qMax(0, qMax(a.left() - b.right(), b.left() - a.right()));
    const qint64 dy = qMax(0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
    return dx * dx + dy * dy;
}

// The position at which a span of the given length lies inside [low, low + room), moved as
// little as it can be; at low when it is longer than the room.
int Within(int position, int length, int low, int room)
{
    // The lower bound is applied last, so it wins for a span that is too long. With low 0, room
    // 1920 and length 500, position 1900 becomes 1420.
    return qMax(low, qMin(position, low + room - length));
}

} // namespace

std::optional<Placement> ReadPlacement(const QString &stored)
{
    int place[4] = {};
    for (int i = 0; i < 4; ++i) {
        const double value = NumberAtStart(GetField(stored, i + 1, QStringLiteral(","), 1, QString()));
        // A number beyond the 16-bit range, or a negative size, cannot place the window.
        if (!Fits16Bits(value))
            return std::nullopt;
        place[i] = int(std::nearbyint(value));
        if (i >= 2 && place[i] < 0)
            return std::nullopt;
    }
    return Placement{place[0], place[1], place[2], place[3]};
}

int frmMain::menuHeight(int clientWidth) const
{
    // A narrow window wraps its menu bar onto more lines.
    const QMenuBar *bar = menuBar();
    const int height = bar->hasHeightForWidth() ? bar->heightForWidth(clientWidth) : -1;
    return height > 0 ? height : bar->sizeHint().height();
}

// What to add to the client size to get the outer size. Qt counts the menu bar within the client
// height, so its actual height is taken off the designed 690 twips: at 96 DPI, 46 pixels less a
// 22-pixel menu bar leaves 24. A menu bar taller than the designed frame makes the height
// negative.
QSize frmMain::framePixels(int clientWidth) const
{
    return QSize(TwipsToPixelsX(FrameWidth, this), TwipsToPixelsY(FrameHeight, this) - menuHeight(clientWidth));
}

int frmMain::Width() const
{
    return PixelsToTwipsX(width() + framePixels(width()).width(), this);
}

int frmMain::Height() const
{
    return PixelsToTwipsY(height() + framePixels(width()).height(), this);
}

// The reverse of Width and Height: takes outer sizes in twips. The client width is worked out
// first because the menu bar's height, and so the client height, depends on it.
void frmMain::Move(int left, int top, int outerWidth, int outerHeight)
{
    const int clientWidth = qMax(0, TwipsToPixelsX(outerWidth, this) - TwipsToPixelsX(FrameWidth, this));
    const int clientHeight = qMax(0, TwipsToPixelsY(outerHeight, this) - framePixels(clientWidth).height());
    move(TwipsToPixelsX(left, this), TwipsToPixelsY(top, this));
    resize(clientWidth, clientHeight);
}

void frmMain::RestorePlacement()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QString stored = GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"), QString());
    const std::optional<Placement> place = stored.isEmpty() ? std::nullopt : ReadPlacement(stored);
    // Nothing stored and an unreadable placement end the same way, with a centred window.
    if (!place) {
        CenterForm(this);
        return;
    }
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(640, 480);
    // A stored 0 stands for the full width of the screen, and likewise for the height below.
    const int width = place->width == 0 ? PixelsToTwipsX(screenSize.width(), this) : place->width;
    const int height = place->height == 0 ? PixelsToTwipsY(screenSize.height(), this) : place->height;
    // A size too small to see or use the slip in would be stored again at the next unload.
    Move(place->left, place->top, qMax(width, SmallestWidth), qMax(height, SmallestHeight));
    // Must follow Move, since it works from the position and size the window now has.
    KeepTitleBarOnScreen();
}

void frmMain::KeepTitleBarOnScreen()
{
    const QSize outer(TwipsToPixelsX(Width(), this), TwipsToPixelsY(Height(), this));
    const QRect titleBar(pos(), QSize(outer.width(), TwipsToPixelsY(TitleBarHeight, this)));
    const QScreen *nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        // Any overlap at all with a screen's available area is enough to leave the window where it
        // is.
        if (area.intersects(titleBar))
            return;
        const qint64 distance = DistanceSquared(area, titleBar);
        if (!nearest || distance < nearestDistance) {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return;
    const QRect area = nearest->availableGeometry();
    // A window larger than the area is aligned to its left or top edge, which keeps the title bar
    // in view.
    move(Within(x(), outer.width(), area.left(), area.width()), Within(y(), outer.height(), area.top(), area.height()));
}

void frmMain::SavePlacement()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const int left = PixelsToTwipsX(x(), this);
    const int top = PixelsToTwipsY(y(), this);
    const QString comma = QStringLiteral(",");
    SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"),
                NumberWithSignSpace(left) + comma + NumberWithSignSpace(top) + comma + NumberWithSignSpace(Width()) + comma + NumberWithSignSpace(Height()));
}

void frmMain::FormResize()
{
    // A resize may arrive before the tabs are built.
    if (!tabMessages)
        return;
    toolbarMain->setGeometry(0, 0, centralWidget()->width(), TwipsToPixelsY(ToolbarHeight, this));
    const int W = Width();
    const int H = Height();
    // isHidden, unlike isVisible, does not report the bar as hidden merely because the window has
    // not been shown yet.
    const bool S = !StatusBar1->isHidden();
    int tabWidth = 0;
    int listWidth = 0;
    if (W > 1500) {
        tabWidth = W - 240;
        listWidth = W - 450;
        // Just above 1500 the rule asks for a negative width: the box shrinks to nothing.
        SetGeometryTwips(tbMsg[7], NoteLeft, NoteTop, qMax(0, W - NoteLeft - 240), NoteHeight);
    }
    int tabHeight = 0;
    int listHeight = 0;
    // At 4965 twips or less the tabs and both lists get height 0, leaving only the slip. At 6345
    // with the status bar showing, the tabs get 1830 and the lists 1340.
    if (H > TabTop + 1500) {
        tabHeight = H - TabTop - (S ? 1050 : 750);
        // Just above the limit the list's rule gives a negative height: it stays at 0.
        listHeight = qMax(0, H - ListTop - (S ? 1150 : 825));
    }
    SetGeometryTwips(tabMessages, TabLeft, TabTop, tabWidth, tabHeight);
    // Both lists take the same rectangle.
    SetGeometryTwips(lvMsgs, ListLeft, ListTop, listWidth, listHeight);
    SetGeometryTwips(dblstMessages, ListLeft, ListTop, listWidth, listHeight);
}
