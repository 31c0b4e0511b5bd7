/*
 * Builds the start-up window from an icon and bold text lines, laid out in twips and converted to
 * pixels. The texts come from ProgramVersion; the constructor makes each line through one helper,
 * places it, and centres the window last, once its size is fixed. Nothing here shows or closes the
 * window: that is left to its creator.
 */
#include "startup/frmsplash.h"

#include <QLabel>

#include "mainwin/imagelist.h"
#include "platform/twips.h"
#include "platform/versioninfo.h"
#include "text/modtext.h"
#include "text/onscreen.h"

namespace {

// At 1440 twips to the inch and 96 dots per inch a pixel is 15 twips: the window is 260 by 131
// pixels, the icon 32 by 32.
constexpr int Width = 3900, Height = 1965;
constexpr int IconSize = 480;
const QColor DarkBlue(0x00, 0x00, 0x80);
const QColor DarkRed(0x80, 0x00, 0x00);

// The font starts from the parent's, so the family is shared. An invalid colour keeps the label's
// own palette. The parent owns the label; the caller must still place it.
QLabel *Line(QWidget *parent, const char *name, const QString &text, qreal points, bool italic, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = parent->font();
    font.setPointSizeF(points);
    font.setBold(true);
    font.setItalic(italic);
    label->setFont(font);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

QString frmSplash::VersionLine(int major, int minor)
{
    return QStringLiteral("Version  %1.%2").arg(major).arg(minor);
}

frmSplash::frmSplash(QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    const VersionInfo version = ProgramVersion();
    setWindowTitle(version.productName);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(TwipsToPixelsX(Width, this), TwipsToPixelsY(Height, this));

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    const QSize iconSize(TwipsToPixelsX(IconSize, this), TwipsToPixelsY(IconSize, this));
    imgIcon->setPixmap(ImageList::Render(QStringLiteral(":/pictures/ringwell.svg"), iconSize, devicePixelRatioF()));
    SetGeometryTwips(imgIcon, 120, 120, IconSize, IconSize);

    lblProductName = Line(this, "lblProductName", version.productName, 13.5, false, DarkBlue);
    // 720 plus the width of 3060 ends at 3780, leaving 120 free on the right.
    SetGeometryTwips(lblProductName, 720, 60, Width - 840, 360);
    lblVersion = Line(this, "lblVersion", VersionLine(version.major, version.minor), 9.75, false, DarkBlue);
    SetGeometryTwips(lblVersion, 720, 420, Width - 840, 240);
    // The maker's name and the copyright may take two lines each in the window's width.
    lblCompanyProduct = Line(this, "lblCompanyProduct", version.companyName, 18, true, DarkRed);
    lblCompanyProduct->setAlignment(Qt::AlignCenter);
    lblCompanyProduct->setWordWrap(true);
    SetGeometryTwips(lblCompanyProduct, 60, 600, Width - 120, 840);
    lblCopyright = Line(this, "lblCopyright", version.legalCopyright, 9.75, false, QColor());
    lblCopyright->setAlignment(Qt::AlignCenter);
    lblCopyright->setWordWrap(true);
    SetGeometryTwips(lblCopyright, 60, 1440, Width - 120, 480);

    CenterForm(this);
}
