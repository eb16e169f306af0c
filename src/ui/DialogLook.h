#pragma once

#include "ui/UiServices.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>

#include <initializer_list>

class QAbstractButton;
class QWidget;

// The window font and colours every dialog takes over from the main window, and what a
// dialog needs from the window that opens it.
namespace Kelvaro {

struct TDialogLook {
    QFont MainFont;
    QColor FontColor;
    QColor BackColor;
};

// What a dialog run by its Execute function ended with.
enum class TModalResult {
    None, // the dialog could not be shown, or what it was to show could not be read
    Ok,
    Cancel
};

struct TDialogEnv {
    QWidget* Owner = nullptr; // the window the dialog belongs to
    TDialogLook Look;
    TUiServices Services;
};

// The longest of the captions without their "&" (the first of equally long ones): the
// buttons of a dialog are all as wide as it needs.
QString LongestCaption(std::initializer_list<const QAbstractButton*> AButtons);

// Where a dialog of AEnv's owner goes: the available area of the owner's screen, and the
// owner's window frame, which a dialog gets too (none while the owner is not framed).
void OwnerScreenAndFrame(const TDialogEnv& AEnv, QRect& AScreen, QMargins& AFrame);

// AWidget shows AFont in AFontColor on ABack.
void PaintControl(QWidget* AWidget, const QFont& AFont, const QColor& AFontColor,
                  const QColor& ABack);

// A button takes name, size and style of AFont; its text colour stays the platform's.
void ApplyButtonFont(QWidget* AButton, const QFont& AFont);

} // namespace Kelvaro
