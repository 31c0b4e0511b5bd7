#include "platform/shrinkfont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace {

// A condensed face first, then smaller sizes; below these a caption is no longer easy to read.
constexpr int Stretches[] = {QFont::Unstretched, 93, QFont::SemiCondensed};
constexpr qreal SmallestSizeFactor = 0.85;
constexpr qreal SizeStep = 0.25;

bool PushButtonCaptionFits(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The width in which a line edit draws its text: inside its frame, its text margins and the
// margin the box keeps on either side.
int LineEditTextWidth(const QLineEdit *box)
{
    constexpr int HorizontalMargin = 2;   // QLineEdit's own, on each side
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * HorizontalMargin;
}

} // namespace

bool TextFits(const QLineEdit *box)
{
    // The text from the box's start and the cursor's pixel after it: the box scrolls its text
    // only once the cursor would pass its end.
    return box->fontMetrics().horizontalAdvance(box->displayText()) + 1 <= LineEditTextWidth(box);
}

bool FitText(QLineEdit *box, const QFont &font)
{
    box->setFont(font);
    if (TextFits(box))
        return true;
    box->setFont(FittedFont(font, [box](const QFont &form) {
        box->setFont(form);
        return TextFits(box);
    }));
    return TextFits(box);
}

bool CaptionFits(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(control))
        return button->text().isEmpty() || PushButtonCaptionFits(button);
    // A label, check box and option button ask for exactly the width their caption needs; the
    // caption's line is drawn centred in the control's height.
    const auto *label = qobject_cast<const QLabel *>(control);
    const bool captioned = label ? !label->text().isEmpty()
                                 : (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
                                       && !static_cast<const QAbstractButton *>(control)->text().isEmpty();
    if (!captioned)
        return true;
    return control->sizeHint().width() <= control->width() && control->fontMetrics().height() <= control->height();
}

QFont FittedFont(const QFont &font, const std::function<bool(const QFont &)> &fits)
{
    QFont form = font;
    for (int stretch : Stretches) {
        form.setStretch(stretch);
        if (fits(form))
            return form;
    }
    const qreal points = font.pointSizeF();
    if (points <= 0)
        return form;
    for (qreal size = points - SizeStep; size >= points * SmallestSizeFactor; size -= SizeStep) {
        form.setPointSizeF(size);
        if (fits(form))
            return form;
    }
    return form;
}

bool FitCaption(QWidget *control, const QFont &font)
{
    control->setFont(FittedFont(font, [control](const QFont &form) {
        control->setFont(form);
        return CaptionFits(control);
    }));
    return CaptionFits(control);
}
