#include "ui/StaticText.h"

#include <QPainter>
#include <QPen>

namespace Kelvaro {

TStaticText::TStaticText(QWidget* AParent) : QLabel(AParent) {
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
    // Room for the focus frame before the text; the height is the layout's.
    setIndent(4);
}

void TStaticText::paintEvent(QPaintEvent* AEvent) {
    QLabel::paintEvent(AEvent);
    if (!hasFocus())
        return;
    // A frame in the selection colour, two pixels wide: plain enough to be seen with
    // any font colour and background the user chose.
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

} // namespace Kelvaro
