/*
 * Puts a proxy in front of the application's current style so that keyboard focus stays visible.
 * The wrapped style paints first, then a push button label gets a focus rectangle and an item
 * view's frame an outline in the highlight colour. Both marks need the focus and keyboard-change
 * states set in the option.
 */
#include "platform/focusstyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>

namespace {

// Focus the keyboard moved: a mouse click gives focus too, and the styles leave that unmarked.
bool KeyboardFocus(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

class FocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButtonLabel && KeyboardFocus(option))
            drawFocusRect(option, option->rect.adjusted(1, 1, -1, -1), painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_Frame && KeyboardFocus(option) && qobject_cast<const QAbstractItemView *>(widget)) {
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            // A pen two pixels wide is centred on its line, so the inset of 1 keeps the whole
            // stroke inside: in a frame 100 wide the left edge covers 0 to 2 and the right 98 to
            // 100.
            painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

private:
    void drawFocusRect(const QStyleOption *option, const QRect &rect, QPainter *painter, const QWidget *widget) const
    {
        QStyleOptionFocusRect focus;
        // The qualified assignment copies just the common part, such as state and palette, because
        // the source is not a focus option; the rectangle is replaced afterwards.
        focus.QStyleOption::operator=(*option);
        focus.rect = rect;
        focus.backgroundColor = option->palette.color(QPalette::Button);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
};

} // namespace

void ShowKeyboardFocus()
{
    // The application owns the style from here on.
    QApplication::setStyle(new FocusStyle(QApplication::style()->name()));
}
