#pragma once

#include <QIcon>
#include <QSize>
#include <QStringList>

// Pictures drawn from the program's SVG resources at one size, numbered from 1 as the
// system's image lists number them.
class ImageList
{
public:
    ImageList() = default;
    ImageList(const QStringList &resources, QSize size);

    int count() const { return int(m_icons.size()); }
    QSize imageSize() const { return m_size; }
    // The empty icon for a number outside the list.
    QIcon picture(int index) const;

    // One picture drawn at any size, sharp at the screen's device pixel ratio as well.
    static QPixmap Render(const QString &resource, QSize size, qreal devicePixelRatio = 1.0);

private:
    QList<QIcon> m_icons;
    QSize m_size;
};
