/*
 * Draws a row of keyed text panels across a status bar and turns left clicks into signals. The
 * panels live in one list in the order they were added, and none of their geometry is stored:
 * painting, hit testing and PanelRect ask layoutPanels for the boxes at the current size, so they
 * agree. The keyed setters repaint only when a value really changes, and they ignore unknown keys.
 */
#include "mainwin/statuspanels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {
constexpr int PanelGap = 2;
constexpr int TextMargin = 4;
}

StatusPanels::StatusPanels(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void StatusPanels::AddPanel(const QString &key, int minimumWidth, Qt::Alignment alignment)
{
    m_panels.append({key, QString(), minimumWidth, alignment | Qt::AlignVCenter, true});
    update();
}

int StatusPanels::indexOf(const QString &key) const
{
    // With two panels of one key the first answers, so keys have to be unique for every panel to
    // be reached.
    for (int i = 0; i < m_panels.size(); ++i) {
        if (m_panels[i].key == key)
            return i;
    }
    return -1;
}

QString StatusPanels::PanelText(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_panels[i].text;
}

void StatusPanels::SetPanelText(const QString &key, const QString &text)
{
    const int i = indexOf(key);
    if (i >= 0 && m_panels[i].text != text) {
        m_panels[i].text = text;
        update();
    }
}

bool StatusPanels::PanelEnabled(const QString &key) const
{
    const int i = indexOf(key);
    return i >= 0 && m_panels[i].enabled;
}

void StatusPanels::SetPanelEnabled(const QString &key, bool enabled)
{
    const int i = indexOf(key);
    if (i >= 0 && m_panels[i].enabled != enabled) {
        m_panels[i].enabled = enabled;
        update();
    }
}

QRect StatusPanels::PanelRect(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QRect() : layoutPanels().value(i);
}

QStringList StatusPanels::PanelKeys() const
{
    QStringList keys;
    for (const Panel &panel : m_panels)
        keys.append(panel.key);
    return keys;
}

QSize StatusPanels::sizeHint() const
{
    // No width is asked for, so the panel minimums put no demand on the window. With a font 16
    // pixels high the height is 24, of which layoutPanels leaves 21 for the boxes.
    return QSize(0, fontMetrics().height() + 8);
}

QSize StatusPanels::minimumSizeHint() const
{
    return sizeHint();
}

QList<QRect> StatusPanels::layoutPanels() const
{
    const QRect area = rect().adjusted(PanelGap, PanelGap, -PanelGap, -PanelGap + 1);
    const int count = int(m_panels.size());
    const int gaps = PanelGap * qMax(0, count - 1);
    int minimum = 0;
    for (const Panel &panel : m_panels)
        minimum += panel.minimumWidth;
    const int room = qMax(0, area.width() - gaps);
    QList<int> widths;
    // Minimums of 50 and 100 in a bar 206 wide: the area is 202, one gap leaves room for 200, and
    // the extra 50 gives widths of 75 and 125. With room for only 75 they shrink to 25 and 50.
    if (room >= minimum) {
        // The extra width goes out equally.
        for (const Panel &panel : m_panels)
            widths.append(panel.minimumWidth + (room - minimum) / qMax(1, count));
    } else {
        // Narrower than the minimums: every panel keeps its share, so each stays in reach.
        for (const Panel &panel : m_panels)
            widths.append(minimum ? panel.minimumWidth * room / minimum : 0);
    }
    // A bar too small for its gaps has panels of no size, never of a negative one.
    const int height = qMax(0, area.height());
    QList<QRect> rects;
    int x = area.left();
    for (int i = 0; i < count; ++i) {
        // The last panel takes what rounding leaves.
        const int width = qMax(0, i == count - 1 ? area.right() + 1 - x : widths[i]);
        rects.append(QRect(x, area.top(), width, height));
        x += width + PanelGap;
    }
    return rects;
}

void StatusPanels::paintEvent(QPaintEvent *)
{
    // The base class does not paint here, so a text given to showMessage would not appear.
    QPainter painter(this);
    const QList<QRect> rects = layoutPanels();
    for (int i = 0; i < m_panels.size(); ++i) {
        const Panel &panel = m_panels[i];
        const QRect box = rects[i];
        if (box.isEmpty())
            continue;
        qDrawShadePanel(&painter, box, palette(), true, 1);
        // The colour group follows the panel's own flag, so one panel can be grey beside others
        // that are not.
        painter.setPen(palette().color(panel.enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(box.adjusted(TextMargin, 0, -TextMargin, 0), int(panel.alignment), panel.text);
    }
}

void StatusPanels::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QStatusBar::mouseReleaseEvent(event);
        return;
    }
    // The place of the release decides, not that of the press: pressing on one panel and letting
    // go on another clicks the second.
    const QList<QRect> rects = layoutPanels();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(event->position().toPoint())) {
            Q_EMIT PanelClick(m_panels[i].key);
            break;
        }
    }
    Q_EMIT Click();
}
