/*
 * Converts between twips and pixels using the logical DPI of the widget's screen, separately for
 * each axis. The widget overloads look up the DPI and pass it to the pure arithmetic versions,
 * which round to the nearest pixel or twip.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

QScreen *screenOf(const QWidget *widget)
{
    if (widget) {
        if (QScreen *screen = widget->screen())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

int LogicalDpiX(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    // Without any screen, 96 DPI is assumed, which makes a pixel 15 twips.
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

int LogicalDpiY(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int TwipsToPixels(int twips, int dpi)
{
    return int(std::lround(double(twips) * dpi / TwipsPerInch));
}

int PixelsToTwips(int pixels, int dpi)
{
    // A DPI of zero or less gives 0 instead of a division by zero.
    return dpi > 0 ? int(std::lround(double(pixels) * TwipsPerInch / dpi)) : 0;
}

int TwipsToPixelsX(int twips, const QWidget *widget)
{
    return TwipsToPixels(twips, LogicalDpiX(widget));
}

int TwipsToPixelsY(int twips, const QWidget *widget)
{
    return TwipsToPixels(twips, LogicalDpiY(widget));
}

int PixelsToTwipsX(int pixels, const QWidget *widget)
{
    return PixelsToTwips(pixels, LogicalDpiX(widget));
}

int PixelsToTwipsY(int pixels, const QWidget *widget)
{
    return PixelsToTwips(pixels, LogicalDpiY(widget));
}

QRect TwipsToRect(int left, int top, int width, int height, int dpiX, int dpiY)
{
    const int x0 = TwipsToPixels(left, dpiX);
    const int y0 = TwipsToPixels(top, dpiY);
    // At 96 DPI, left 20 and width 20 give edges 1 and 3, so the width is 2, though 20 twips alone
    // round to 1. A neighbour starting at 40 also begins at pixel 3.
    const int x1 = TwipsToPixels(left + width, dpiX);
    const int y1 = TwipsToPixels(top + height, dpiY);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect TwipsToRect(int left, int top, int width, int height, const QWidget *widget)
{
    return TwipsToRect(left, top, width, height, LogicalDpiX(widget), LogicalDpiY(widget));
}

void SetGeometryTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(TwipsToRect(left, top, width, height, widget));
}
