#pragma once

#include <QRect>

class QWidget;

// Positions and sizes of the program's windows are designed in twips, 1/1440 of an inch.
// Edges convert, not sizes, so that neighbouring controls stay flush whatever the DPI.
constexpr int TwipsPerInch = 1440;

// The screen's logical DPI for the widget (its screen, else the primary screen).
int LogicalDpiX(const QWidget *widget = nullptr);
int LogicalDpiY(const QWidget *widget = nullptr);

int TwipsToPixels(int twips, int dpi);
int PixelsToTwips(int pixels, int dpi);

int TwipsToPixelsX(int twips, const QWidget *widget = nullptr);
int TwipsToPixelsY(int twips, const QWidget *widget = nullptr);
int PixelsToTwipsX(int pixels, const QWidget *widget = nullptr);
int PixelsToTwipsY(int pixels, const QWidget *widget = nullptr);

// A rectangle given in twips (left, top, width, height) in pixels at the given DPI.
QRect TwipsToRect(int left, int top, int width, int height, int dpiX, int dpiY);
QRect TwipsToRect(int left, int top, int width, int height, const QWidget *widget = nullptr);

// Places a child control or a window by its designed twips.
void SetGeometryTwips(QWidget *widget, int left, int top, int width, int height);
