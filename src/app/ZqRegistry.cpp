#include "app/ZqRegistry.h"

#include "data/DatenHelperC.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <chrono>

namespace Kelvaro {

void SetFocusRegistrySettings(const QString& AText, TRegistrySettings& Settings) {
    Settings.Parameters.clear();
    Settings.Close.clear();
    Settings.SetFocus = AText.isEmpty() ? QStringLiteral("1") : AText;
}

// ---- THandOverWindow ----

THandOverWindow::THandOverWindow() : FMailbox(std::make_unique<QObject>()) {}

THandOverWindow::~THandOverWindow() = default;

void THandOverWindow::WMCopyData(const TCopyDataStruct&) {}

bool THandOverWindow::Dispatch(unsigned AMsg, const TCopyDataStruct* AData) {
    switch (AMsg) {
    case WM_COPYDATA:
        if (!AData)
            return false;
        WMCopyData(*AData);
        return true;
    case WM_PROGRAMCLOSE:
    case WM_PROGRAMCLOSE2:
        WMProgramClose();
        return true;
    case WM_PROGRAMSETFOCUS:
        WMProgramSetFocus();
        return true;
    default:
        return false;
    }
}

bool THandOverWindow::Send(unsigned AMsg, const TCopyDataStruct* AData) {
    if (QThread::currentThread() == FMailbox->thread())
        return Dispatch(AMsg, AData);
    if (const quintptr wnd = FNativeHandle)
        return SendSystemMessage(wnd, AMsg, AData);
    bool handled = false;
    // The call is queued to the mailbox and the sender blocks until it has run; if
    // the mailbox is destroyed first, Qt releases the sender without running it.
    QMetaObject::invokeMethod(
        FMailbox.get(), [&] { handled = Dispatch(AMsg, AData); }, Qt::BlockingQueuedConnection);
    return handled;
}

void THandOverWindow::DeliverSentMessages() {
    if (QThread::currentThread() != FMailbox->thread())
        return;
    QCoreApplication::sendPostedEvents(FMailbox.get(), QEvent::MetaCall);
    DeliverSystemSentMessages();
}

bool SendParameters(THandOverWindow* AWnd, const QString& AText) {
    const QString text = TrimText(AText);
    if (text.isEmpty() || !AWnd)
        return false;
    TCopyDataStruct data;
    data.dwData = 0;
    data.cbData = quint32((text.size() + 1) * 2);
    data.lpData = text.utf16(); // null-terminated
    return AWnd->Send(WM_COPYDATA, &data);
}

// ---- TWatchRegistrySettings ----

TWatchRegistrySettings::TWatchRegistrySettings(THandOverWindow* AAppHandle, const QString& AAppName)
    : FAppHandle(AAppHandle), FAppName(AAppName) {
    start();
}

TWatchRegistrySettings::~TWatchRegistrySettings() {
    Terminate();
    WaitFor();
}

void TWatchRegistrySettings::Terminate() {
    {
        std::lock_guard lock(FMutex);
        FTerminated = true;
    }
    FWake.notify_all();
}

bool TWatchRegistrySettings::Terminated() {
    std::lock_guard lock(FMutex);
    return FTerminated;
}

void TWatchRegistrySettings::WaitFor() {
    // The watcher may be blocked handing a message to this very thread; keep
    // delivering those until it has ended.
    while (!wait(QDeadlineTimer(5)))
        FAppHandle->DeliverSentMessages();
}

bool TWatchRegistrySettings::Pause() {
    using namespace std::chrono_literals;
    std::unique_lock lock(FMutex);
    for (int i = 0; i < 4; ++i) {
        if (FWake.wait_for(lock, 25ms, [this] { return FTerminated; }))
            return false;
    }
    return !FTerminated;
}

void TWatchRegistrySettings::run() {
    TRegistrySettings settings;
    // Whatever was left before we ran was meant for an instance that is gone.
    ReadRegistrySettings(FAppName, settings);
    while (!Terminated()) {
        if (!Pause())
            break;
        if (!ReadRegistrySettings(FAppName, settings))
            continue;
        // One request per poll, in this order; the others taken with it are dropped.
        if (!settings.Parameters.isEmpty())
            SendParameters(FAppHandle, settings.Parameters);
        else if (!settings.SetFocus.isEmpty())
            FAppHandle->Send(WM_PROGRAMSETFOCUS);
        else if (!settings.Close.isEmpty())
            FAppHandle->Send(WM_PROGRAMCLOSE);
        Pause();
    }
}

} // namespace Kelvaro
