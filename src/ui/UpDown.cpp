/*
 * Draws a pair of spin box arrows through the widget style and turns a left click into a step of 1
 * or -1. A click does not move the position itself: whoever receives Stepped has to call
 * SetPosition, which clamps the value and repaints.
 */
#include "ui/UpDown.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSpinBox>

namespace Kelvaro {

TUpDown::TUpDown(int AMin, int AMax, QWidget* AParent) : QWidget(AParent), FMin(AMin), FMax(AMax) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Schriftgröße ändern"));
}

void TUpDown::SetPosition(int AValue) {
    FPosition = Bound(AValue);
    update();
}

QSize TUpDown::sizeHint() const {
    // A font height of 20 gives 19 by 28 pixels; the width never falls below 16.
    return {std::max(16, fontMetrics().height() * 3 / 4 + 4), fontMetrics().height() + 8};
}

void TUpDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSpinBox option = optionNow();
    style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, this);
}

void TUpDown::mousePressEvent(QMouseEvent* AEvent) {
    if (AEvent->button() != Qt::LeftButton)
        return;
    // At a height of 21 the border is 10.5, so y = 10 steps up and y = 11 steps down.
    FPressedUp = AEvent->position().y() < height() / 2.0;
    FPressed = true;
    update();
    // Emitted at the ends of the range too.
    emit Stepped(FPressedUp ? 1 : -1);
}

void TUpDown::mouseReleaseEvent(QMouseEvent*) {
    FPressed = false;
    update();
}

QStyleOptionSpinBox TUpDown::optionNow() const {
    QStyleOptionSpinBox option;
    option.initFrom(this);
    option.rect = rect();
    option.frame = false;
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = {};
    // At FMax the up arrow is drawn disabled, at FMin the down arrow.
    if (FPosition < FMax)
        option.stepEnabled |= QAbstractSpinBox::StepUpEnabled;
    if (FPosition > FMin)
        option.stepEnabled |= QAbstractSpinBox::StepDownEnabled;
    if (FPressed) {
        option.activeSubControls = FPressedUp ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
        option.state |= QStyle::State_Sunken;
    }
    return option;
}

} // namespace Kelvaro
