/*
 * Finds a font in which a control's caption fits the size the control already has. FitCaption sets
 * each form FittedFont proposes on the control and lets CaptionFits measure it, so the control's
 * font changes during the search and ends as the form returned. Controls other than push buttons,
 * labels, check boxes and option buttons count as fitting at once.
 */
#include "platform/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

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
    // The "&" of an access key takes no room: "&Close" is measured as "Close".
    const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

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
    // A font sized in pixels reports -1 here, so it gets the stretched forms only.
    const qreal points = font.pointSizeF();
    if (points <= 0)
        return form;
    // The narrowest stretch stays set. From 8 points this tries 7.75, 7.5, 7.25 and 7.0, then
    // stops because 6.75 is below 8 * 0.85 = 6.8. When nothing fits, the last form tried is
    // returned.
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
    // Measured again because FittedFont returns its last form even when that is too big; false
    // tells the caller that the caption still does not fit.
    return CaptionFits(control);
}
