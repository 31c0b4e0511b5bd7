/*
 * Turns SVG resources into icons kept in the order given, each holding one pixmap for pixel ratio
 * 1.0 and one for 2.0, and hands them out by numbers that start at 1. Render needs no list, so the
 * resources are registered on its first call.
 */
#include "mainwin/imagelist.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

ImageList::ImageList(const QStringList &resources, QSize size)
    : m_size(size)
{
    for (const QString &resource : resources) {
        QIcon icon;
        icon.addPixmap(Render(resource, size, 1.0));
        icon.addPixmap(Render(resource, size, 2.0));
        m_icons.append(icon);
    }
}

QIcon ImageList::picture(int index) const
{
    if (index < 1 || index > count())
        return {};
    return m_icons[index - 1];
}

static void InitPictures()
{
    Q_INIT_RESOURCE(mainwin);
}

QPixmap ImageList::Render(const QString &resource, QSize size, qreal devicePixelRatio)
{
    // Windows shown before the main window (the splash, the notifier) draw from here too.
    static const bool pictures = (InitPictures(), true);
    Q_UNUSED(pictures);
    // Sized in device pixels: 16 by 16 at ratio 2.0 gets 32 by 32, which the painter still
    // addresses as 16 by 16.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
