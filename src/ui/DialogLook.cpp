#include "ui/DialogLook.h"

#include <QPalette>
#include <QWidget>

namespace Kelvaro {

void PaintControl(QWidget* AWidget, const QFont& AFont, const QColor& AFontColor,
                  const QColor& ABack) {
    QPalette palette = AWidget->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, ABack);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, AFontColor);
    AWidget->setPalette(palette);
    AWidget->setFont(AFont);
}

void ApplyButtonFont(QWidget* AButton, const QFont& AFont) {
    QFont font = AButton->font();
    font.setFamily(AFont.family());
    font.setPointSizeF(AFont.pointSizeF());
    font.setBold(AFont.bold());
    font.setItalic(AFont.italic());
    AButton->setFont(font);
}

} // namespace Kelvaro
