// The window by which programs tell that JAWS runs (class "JFWUI2"), for the JAWS
// stand-in: its interface object is jaws-api-standin.dll, registered under JAWS's class.
//
//   jaws-standin READY
// READY is a file written once the window exists. Ends when the window is closed
// (WM_CLOSE, as taskkill sends it).
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AW, LPARAM AL) {
    if (AMessage == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(AWindow, AMessage, AW, AL);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"JFWUI2";
    RegisterClassExW(&windowClass);
    if (!CreateWindowExW(0, windowClass.lpszClassName, L"JAWS", WS_OVERLAPPED, 0, 0, 10, 10,
                         nullptr, nullptr, windowClass.hInstance, nullptr))
        return 5;
    const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE)
        CloseHandle(ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
