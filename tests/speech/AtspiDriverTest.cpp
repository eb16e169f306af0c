// The Linux screen reader driver against a private session bus that the test starts,
// on which the test itself plays the accessibility bus's status service.
#include "speech/ScreenReaderDriverAtspi.h"
#include "speech/TolkSRD.h"
#include "support/TempDir.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

using namespace Kelvaro;

// What the accessibility bus reports about itself; Orca sets IsEnabled when it starts.
class FakeA11yStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled MEMBER IsEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled MEMBER ScreenReaderEnabled)

public:
    // The Q_PROPERTY above exports this plain member, so a write by the test is what the next read
    // over the bus returns; with no NOTIFY signal declared, no change is announced.
    bool IsEnabled = false;
    bool ScreenReaderEnabled = false;
};

namespace {

// Counts the times a widget appears: each one tells assistive technology once.
class ShowCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* AEvent) override {
        // The comparison adds 1 for a Show event and 0 for others; returning false lets the event
        // go on to the widget, so counting does not alter what is shown.
        Shown += AEvent->type() == QEvent::Show;
        return false;
    }
    int Shown = 0;
};

} // namespace

TEST(AtspiDriver, ActiveOnlyWhileTheAccessibilityBusIsSwitchedOn) {
    // Made before the status service exists and asked again after it appears, so the driver must
    // not settle its answer once at construction.
    TScreenReaderDriverAtspi driver;
    EXPECT_FALSE(driver.IsActive()) << "no status service on the bus";

    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeA11yStatus status;
    // The object is in place before the name is claimed, so whoever finds org.a11y.Bus can already
    // read its properties.
    ASSERT_TRUE(bus.registerObject("/org/a11y/bus", &status, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService("org.a11y.Bus"));

    // Either flag alone must be enough: {false, true} expects active just as {true, false} does.
    const struct {
        bool isEnabled, screenReaderEnabled, active;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        status.IsEnabled = c.isEnabled;
        status.ScreenReaderEnabled = c.screenReaderEnabled;
        EXPECT_EQ(driver.IsActive(), c.active) << c.isEnabled << c.screenReaderEnabled;
    }

    // The front then hands texts to it, but leaves focus announcements to the reader.
    status.IsEnabled = true;
    // Both flags are on here, since the last case of the loop left ScreenReaderEnabled set.
    TTolkSRD tolk;
    tolk.Load();
    EXPECT_EQ(tolk.DetectScreenReader(), "Orca");
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation arrives as an event, so the loop handles events in slices of up to 10 ms until
    // the window is active or 10 seconds have passed.
    const QDeadlineTimer deadline(10000);
    while (!window.isActiveWindow() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(tolk.AnnounceFocus("Ergebnisse"));
    EXPECT_TRUE(tolk.Output("Nichts gefunden", false));
    auto* ansage = window.findChild<TAnsageWidget*>();
    // Ends the test on null, because the next line dereferences the pointer.
    ASSERT_NE(ansage, nullptr);
    EXPECT_EQ(ansage->Text(), "Nichts gefunden");

    // The name goes first, then the object behind it, so the next test starts without a status
    // service.
    bus.unregisterService("org.a11y.Bus");
    bus.unregisterObject("/org/a11y/bus");
}

TEST(AtspiDriver, NotificationAppearsInTheActiveWindowEachTime) {
    TScreenReaderDriverAtspi driver;
    EXPECT_TRUE(driver.ReadsFocusedNames());
    EXPECT_FALSE(driver.Speak(L"Nichts gefunden", false)) << "no window to appear in";

    QWidget window;
    auto* field = new QWidget(&window);
    field->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    field->setFocus();
    const QDeadlineTimer deadline(10000);
    while (!window.isActiveWindow() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(driver.Output(L"Nichts gefunden", false));
    auto* ansage = window.findChild<TAnsageWidget*>();
    ASSERT_NE(ansage, nullptr);
    // Installed after the first Output has made the widget, so it sees just the two later calls.
    // An already visible widget gets no new Show event, so reaching 2 means it was hidden and
    // shown again for each.
    ShowCounter counter;
    ansage->installEventFilter(&counter);
    EXPECT_TRUE(driver.Output(L"Nichts gefunden", false));
    EXPECT_TRUE(driver.Output(L"Keine Datei", false));

    EXPECT_EQ(window.findChildren<TAnsageWidget*>().size(), 1) << "one notification, used again";
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(ansage);
    EXPECT_EQ(note->role(), QAccessible::Notification);
    EXPECT_EQ(ansage->Text(), "Keine Datei");
    EXPECT_TRUE(note->text(QAccessible::Name).isEmpty()) << "or Orca would say it twice";
    EXPECT_EQ(counter.Shown, 2) << "the same text twice is told twice";
    EXPECT_TRUE(field->hasFocus()) << "the notification never takes the focus";
}

// A private session bus for this process, so that the status service the tests play is
// the only one the driver can find.
int main(int argc, char** argv) {
    // Declared before the daemon and thus destroyed after it, since the bus socket lies in this
    // folder.
    TempDir folder;
    QProcess daemon;
    // With --nofork the daemon stays the very process QProcess started, so terminate() below
    // reaches it; --print-address=1 sends the address to standard output, where it is read.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                 "--address=unix:path=" + folder.folder() + "bus"});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    // Must be set before the first sessionBus() call, which connects once and keeps that
    // connection; trimmed() drops the line break after the address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
    // Chosen before QApplication loads its platform plugin; a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        // The inner block destroys the application while the bus still runs; the daemon is stopped
        // after it.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    daemon.terminate();
    daemon.waitForFinished();
    return result;
}

#include "AtspiDriverTest.moc"
