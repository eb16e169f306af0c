#pragma once

#include <QString>

class QFont;
class QWidget;

// The window and layout helpers that need widgets. They run on the main thread.
namespace Kelvaro {

// Restores AWnd's window if it is minimised, raises it and asks for activation. True
// when it is the active window afterwards (a window manager may refuse the request
// from a program the user is not working in). On Windows a window of the system goes
// through ForceForegroundWindow of app/ZqUtils.h.
bool ForceForegroundWindow(QWidget* AWnd);

// The toolkit's own way of the above, for every platform.
bool RaiseAndActivate(QWidget* AWnd);

// The height a control of AControl's kind needs for one line in AFont: the height h
// of a self-sizing label showing "M", plus 8 for edit fields and check boxes, 12 for
// push buttons, 6 for a status bar, and nothing for other controls.
int ControlHeight(const QFont& AFont, const QWidget* AControl);

// The width of a self-sizing label in AFont showing AText followed by one blank.
int TextWidth(const QFont& AFont, const QString& AText);

// Makes AWindow findable by FindWindowByTitle (app/ZqUtils.h) with its current window
// title and every later one, until the window is destroyed. Nothing to do on Windows,
// whose window list is searched.
void PublishWindowCaption(QWidget* AWindow);

} // namespace Kelvaro
