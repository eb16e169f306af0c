/*
 * Puts the surroundings in place that the speech drivers look for: a process playing NVDA, and a
 * registry entry plus window playing JAWS. The NVDA side is started asynchronously and reports
 * through a ready file, so Ready must be asked before a test relies on it. The JAWS side is
 * complete when its constructor returns. Both are taken down by End, which the destructors call
 * again, so a test may end them early.
 */
#include "ScreenReaderStandIns.h"

#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

namespace {

// JAWS's class, under which the stand-in's COM object is registered.
const wchar_t* const JawsClassKey = L"CLSID\\{CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}";

// The pointer leads into AText's own buffer and is valid while that string lives; a temporary
// lasts until the end of the calling expression.
const wchar_t* Wide(const QString& AText) {
    return reinterpret_cast<const wchar_t*>(AText.utf16());
}

// REG_SZ wants its size in bytes with the closing null: "Apartment" gives (9 + 1) * 2 = 20.
bool SetString(HKEY AKey, const wchar_t* AName, const QString& AValue) {
    return ::RegSetValueExW(AKey, AName, 0, REG_SZ, reinterpret_cast<const BYTE*>(Wide(AValue)),
                            static_cast<DWORD>((AValue.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

} // namespace

QStringList LoggedCalls(const QString& ALog) {
    QStringList calls;
    for (const QString& line : QString::fromUtf8(readFileBytes(ALog)).split(u'\n')) {
        if (!line.isEmpty() && line != "testIfRunning")
            calls << line;
    }
    return calls;
}

NvdaStandIn::NvdaStandIn(const TempDir& ATemp, const QString& ALog, TWindow AWindow)
    : FReady(ATemp.path("nvda.ready")) {
    QFile::remove(FReady);
    QStringList arguments{QDir::toNativeSeparators(ALog), QDir::toNativeSeparators(FReady)};
    if (AWindow == WithoutWindow)
        arguments << "--ohne-fenster";
    FProcess.start(QCoreApplication::applicationDirPath() + "/" KELVARO_NVDA_STANDIN, arguments);
}

NvdaStandIn::~NvdaStandIn() {
    End();
}

bool NvdaStandIn::Ready() {
    return WaitFor([&] { return QFile::exists(FReady) || !Running(); }) && Running();
}

bool NvdaStandIn::End() {
    if (!Running())
        return true;
    // Without a window there is nothing to send WM_CLOSE to, so the process is killed.
    if (const HWND window = ::FindWindowW(L"wxWindowClassNR", L"NVDA"))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    else
        FProcess.kill();
    return FProcess.waitForFinished(30000);
}

JawsStandIn::JawsStandIn(const QString& ALog) {
    ::SetEnvironmentVariableW(L"KELVARO_JAWS_LOG", Wide(QDir::toNativeSeparators(ALog)));
    HKEY server = nullptr;
    const QString library = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                     "/" KELVARO_JAWS_API_STANDIN);
    if (::RegCreateKeyExW(HKEY_CLASSES_ROOT,
                          Wide(QString::fromWCharArray(JawsClassKey) + "\\InprocServer32"), 0,
                          nullptr, 0, KEY_WRITE, nullptr, &server, nullptr) == ERROR_SUCCESS) {
        // The unnamed default value of InprocServer32 is the path from which COM loads the
        // library.
        FRegistered = SetString(server, nullptr, library) &&
                      SetString(server, L"ThreadingModel", QStringLiteral("Apartment"));
        ::RegCloseKey(server);
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"JFWUI2";
    ::RegisterClassExW(&windowClass); // fails harmlessly when registered before
    FWindow = ::CreateWindowExW(0, windowClass.lpszClassName, L"JAWS", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
}

JawsStandIn::~JawsStandIn() {
    End();
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, JawsClassKey);
    ::SetEnvironmentVariableW(L"KELVARO_JAWS_LOG", nullptr);
}

void JawsStandIn::End() {
    if (FWindow)
        ::DestroyWindow(static_cast<HWND>(FWindow));
    FWindow = nullptr;
}
