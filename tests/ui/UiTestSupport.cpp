/*
 * Runs the main window under test against recording services. UiFixture prepares settings and
 * folders and hands its recorders to each window it creates; Open also loads the data, activates
 * the window and waits for its first fill. The waiting helpers pump the Qt event loop by polling,
 * so timers and queued events go on running. Modal dialogs block their caller, so DriveModals
 * answers them from timers that fire inside the dialog's own event loop.
 */
#include "UiTestSupport.h"

#include "data/SettingsC.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Kelvaro;

void RecordingPlayer::Play(const QString& APath) {
    Played << QFileInfo(APath).fileName();
}

bool RecordingBoxes::next() {
    // With no answer left the result is false, so an unexpected question counts as No. With
    // Answers {true, false}, three questions get true, false, false.
    if (Answers.empty())
        return false;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

bool RecordingBoxes::Confirm(QWidget*, const QString& AText) {
    Shown << "Confirm: " + AText;
    return next();
}

bool RecordingBoxes::WarningQuestion(QWidget*, const QString& AText) {
    Shown << "Warning: " + AText;
    return next();
}

UiFixture::UiFixture()
    : Tolk([this] {
          TScreenReaderDriverList list;
          // The driver keeps a reference to Said, so Said must stay declared before Tolk in the
          // class: it is then constructed first and destroyed last.
          list.push_back(std::make_unique<RecordingDriver>(Said));
          return list;
      }) {
    // The program makes the settings folder before its window.
    Settings.SettingsPath = Temp.folder() + "settings/";
    QDir().mkpath(Settings.SettingsPath);
    Settings.SoundsPath = Temp.folder() + "sounds/";
    DataFolder = Temp.folder() + "daten/";
    QDir().mkpath(DataFolder);
    Settings.DatenPath = DataFolder;
    // PlayWav only starts cues whose files exist.
    Temp.write("sounds/Found.wav", "RIFF");
    Temp.write("sounds/NotFound.wav", "RIFF");
    // A window closes without its question unless a test wants it.
    Settings.CloseCheck = false;
}

UiFixture::~UiFixture() = default;

// CloseCheck also returns to the default of TSettings, not to the false set by the constructor.
void UiFixture::ResetSettings() {
    // What the settings file holds goes back to its start values; the folders stay.
    TSettings fresh;
    fresh.SettingsPath = Settings.SettingsPath;
    fresh.SoundsPath = Settings.SoundsPath;
    Settings = fresh;
}

void UiFixture::WriteDatendatei(const QString& AName, const QString& ATitel,
                                const QStringList& AEntries) {
    // Every line ends in CRLF, the last one too: title "A" with entries "b" and "c" gives
    // "A\r\nb\r\nc\r\n". Without entries only the title line is written.
    QByteArray bytes = ATitel.toUtf8() + "\r\n";
    for (const QString& entry : AEntries)
        bytes += entry.toUtf8() + "\r\n";
    Temp.write("daten/" + AName, bytes);
}

// The window receives the addresses of the fixture's members, so the fixture must outlive it.
std::unique_ptr<TForm1_LF> UiFixture::Create() {
    return std::make_unique<TForm1_LF>(Settings, &Tolk, &Player, &Boxes, &Desktop, &Browser);
}

std::unique_ptr<TForm1_LF> UiFixture::Open(const QString& ACurrent) {
    Settings.DatendateiName = ACurrent;
    auto window = Create();
    window->Daten().LoadFiles(DataFolder);
    window->show();
    window->activateWindow();
    WaitFor([&] { return window->isActiveWindow(); });
    Settle(*window);
    // Drops what was spoken while the window started, so that a test sees only the speech its own
    // steps cause.
    Said.clear();
    return window;
}

void Settle(TForm1_LF& AWindow) {
    // The timer is found by its object name, which must match the one the window gives it.
    auto* fill = AWindow.findChild<QTimer*>("TimerFillList");
    WaitFor([&] { return !fill->isActive(); });
    QApplication::processEvents();
}

// The condition is tested before any events run, so one that already holds returns at once. It may
// be called many times within the ten seconds and should have no side effects.
bool WaitFor(const std::function<bool()>& ACondition) {
    const QDeadlineTimer deadline(10000);
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void DriveModal(const std::function<void()>& AOpen, const std::function<void(QWidget*)>& AAct,
                int ADeadlineMs) {
    DriveModals(AOpen, {AAct}, ADeadlineMs);
}

void DriveModals(const std::function<void()>& AOpen,
                 const std::vector<std::function<void(QWidget*)>>& AActs, int ADeadlineMs) {
    std::size_t acted = 0;
    // A QPointer turns null when its dialog is destroyed, so a later dialog at the same address is
    // not mistaken for the one already handled.
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (acted == AActs.size() || !dialog || !dialog->isVisible() || dialog == last)
            return;
        // Noted before the action runs, because a dialog that stays open is seen again at the next
        // poll and must not use up the next action.
        last = dialog;
        AActs[acted++](dialog);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        ADD_FAILURE() << "a modal dialog is still open at the deadline";
        while (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    poll.start();
    deadline.start(ADeadlineMs);
    // Blocks while dialogs are open; both timers must be running before this call, as nothing
    // after it executes until the last dialog has closed.
    AOpen();
    EXPECT_EQ(acted, AActs.size()) << "fewer modal dialogs came up than expected";
}

bool ChooseMenuItem(QWidget& AWindow, const char* AMenu, const char* AItem,
                    const std::vector<std::function<void(QWidget*)>>& AActs) {
    auto* menu = AWindow.findChild<QMenu*>(QLatin1String(AMenu));
    auto* item = AWindow.findChild<QAction*>(QLatin1String(AItem));
    if (!menu || !item) {
        ADD_FAILURE() << "no item " << AItem << " in " << AMenu;
        return false;
    }
    // Handlers of this signal may update the enabled state, so it has to come before the isEnabled
    // check.
    emit menu->aboutToShow();
    if (!item->isEnabled())
        return false;
    if (AActs.empty())
        item->trigger();
    else
        DriveModals([&] { item->trigger(); }, AActs);
    QApplication::processEvents();
    return true;
}

int ExpectAccessibleNames(QWidget& AWindow) {
    int focusable = 0;
    for (QWidget* widget : AWindow.findChildren<QWidget*>()) {
        // Click-only widgets lack the TabFocus bit and are skipped. isVisibleTo ignores whether
        // AWindow itself is shown, so a hidden window can be checked too.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&AWindow))
            continue;
        ++focusable;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        if (!a) {
            ADD_FAILURE() << widget->objectName() << " is not accessible";
            continue;
        }
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << widget->objectName();
        EXPECT_NE(a->role(), QAccessible::NoRole) << widget->objectName();
        // Client is the generic role Qt reports for a plain QWidget, which tells a screen reader
        // user nothing about the control.
        EXPECT_NE(a->role(), QAccessible::Client) << widget->objectName();
    }
    return focusable;
}
