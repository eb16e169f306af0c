#include "speech/ScreenReaderDriverAtspi.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace Kelvaro {
namespace {

const QString AnsageName = QStringLiteral("Kelvaro_Ansage");

QAccessibleInterface* ansageAccessible(const QString&, QObject* AObject) {
    if (auto* widget = qobject_cast<TAnsageWidget*>(AObject))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

void installAnsageFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(ansageAccessible);
        return true;
    }();
    (void)installed;
}

// The accessibility bus's own status, asked in one call: Orca switches "IsEnabled" on
// when it starts; "ScreenReaderEnabled" is the desktop setting that starts a screen reader.
bool accessibilitySwitchedOn(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << QStringLiteral("org.a11y.Status");
    // Asking must not start the accessibility bus: without it nobody listens anyway.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariantMap status = qdbus_cast<QVariantMap>(reply.arguments().first());
    return status.value(QStringLiteral("IsEnabled")).toBool() ||
           status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
}

// The window the user works in: where an announcement must appear to be heard.
QWidget* activeWindow() {
    if (QWidget* window = QApplication::activeWindow())
        return window;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return nullptr;
}

} // namespace

TAnsageWidget::TAnsageWidget(QWidget* AParent) : QWidget(AParent) {
    installAnsageFactory();
    setObjectName(AnsageName);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    FText = new QLabel(this);
    FText->setTextFormat(Qt::PlainText);
    FText->setGeometry(0, 0, 1, 1);
    hide();
}

void TAnsageWidget::Announce(const QString& AText) {
    // Orca speaks a notification when it is shown: hide it first, so that the same text
    // twice in a row is heard twice. The text is a label's, not the notification's name:
    // Orca brailles a notification's labels, and would speak a name and a label both.
    hide();
    FText->setText(AText);
    show();
}

QString TAnsageWidget::Text() const {
    return FText->text();
}

TScreenReaderDriverAtspi::TScreenReaderDriverAtspi() : TScreenReaderDriver(L"Orca", true, true) {}

bool TScreenReaderDriverAtspi::Speak(const std::wstring& S, bool) {
    QWidget* window = activeWindow();
    if (S.empty() || !window)
        return false;
    auto* ansage = window->findChild<TAnsageWidget*>(AnsageName, Qt::FindDirectChildrenOnly);
    if (!ansage)
        ansage = new TAnsageWidget(window);
    ansage->Announce(QString::fromStdWString(S));
    return true;
}

bool TScreenReaderDriverAtspi::Braille(const std::wstring&) {
    return false;
}

bool TScreenReaderDriverAtspi::IsActive() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    return accessibilitySwitchedOn(bus);
}

TScreenReaderDriverList CreateScreenReaderDrivers() {
    TScreenReaderDriverList drivers;
    drivers.push_back(std::make_unique<TScreenReaderDriverAtspi>());
    return drivers;
}

} // namespace Kelvaro
