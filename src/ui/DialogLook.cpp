/*
 * Gives dialogs their measurements and appearance from what the opening window supplies. Geometry
 * is read from the owner's screen and native frame, while fonts and colours are written onto one
 * widget at a time. No state is kept between calls.
 */
#include "ui/DialogLook.h"

#include "app/ZqUtils.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace Kelvaro {

QString LongestCaption(std::initializer_list<const QAbstractButton*> AButtons) {
    QString longest;
    for (const QAbstractButton* button : AButtons) {
        const QString caption = StripAmpersands(button->text());
        // Compares character counts, not pixel widths.
        if (caption.size() > longest.size())
            longest = caption;
    }
    return longest;
}

void OwnerScreenAndFrame(const TDialogEnv& AEnv, QRect& AScreen, QMargins& AFrame) {
    const QScreen* screen = AEnv.Owner ? AEnv.Owner->screen() : QGuiApplication::primaryScreen();
    // Without a screen, 1024 x 768 at the origin stands in, so that layouts still have a size to
    // divide.
    AScreen = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Before the owner has a native window, AFrame keeps the caller's value.
    if (AEnv.Owner && AEnv.Owner->window()->windowHandle())
        AFrame = AEnv.Owner->window()->windowHandle()->frameMargins();
}

void PaintControl(QWidget* AWidget, const QFont& AFont, const QColor& AFontColor,
                  const QColor& ABack) {
    // Starting from the widget's own palette leaves its other colour roles alone.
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
