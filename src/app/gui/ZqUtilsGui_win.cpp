#include "app/gui/ZqUtilsGui.h"

#include "app/ZqUtils.h"

#include <QGuiApplication>
#include <QWidget>

namespace Kelvaro {

bool ForceForegroundWindow(QWidget* AWnd) {
    if (!AWnd)
        return false;
    QWidget* window = AWnd->window();
    // Only the windows platform has system windows; the offscreen one has none.
    if (QGuiApplication::platformName() != QLatin1String("windows") || !window->isVisible())
        return RaiseAndActivate(window);
    return ForceForegroundWindow(static_cast<quintptr>(window->winId()));
}

void PublishWindowCaption(QWidget*) {}

} // namespace Kelvaro
