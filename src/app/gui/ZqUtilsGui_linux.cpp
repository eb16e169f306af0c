#include "app/gui/ZqUtilsGui.h"

#include "app/ZqUtils.h"

#include <QWidget>

namespace Kelvaro {
namespace {

// Holds a window's published caption and follows its title changes; a child of the
// window, so it ends with it.
class TCaptionFollower : public QObject {
    Q_OBJECT

public:
    static constexpr char Name[] = "kelvaro-caption-follower";

    explicit TCaptionFollower(QWidget* window) : QObject(window) {
        setObjectName(QLatin1String(Name));
        FPublisher.Publish(window->windowTitle());
        connect(window, &QWidget::windowTitleChanged, this,
                [this](const QString& title) { FPublisher.Publish(title); });
    }

private:
    TCaptionPublisher FPublisher;
};

} // namespace

bool ForceForegroundWindow(QWidget* AWnd) {
    return RaiseAndActivate(AWnd);
}

void PublishWindowCaption(QWidget* AWindow) {
    if (AWindow && !AWindow->findChild<QObject*>(QLatin1String(TCaptionFollower::Name),
                                                 Qt::FindDirectChildrenOnly))
        new TCaptionFollower(AWindow);
}

} // namespace Kelvaro

#include "ZqUtilsGui_linux.moc"
