// A stand-in for NVDA as a program sees it: the top-level window by which programs tell
// that NVDA runs (class "wxWindowClassNR", title "NVDA") and NVDA's controller server,
// listening on local RPC at "NvdaCtlr.<session>.<desktop>" with server stubs made from
// the same interface definition as the client library. Every call is appended to a log
// file as one UTF-8 line ("speakText <text>", "brailleMessage <text>", "cancelSpeech",
// "testIfRunning") and succeeds.
//
//   nvda-standin LOG [READY [--ohne-fenster]]
// READY, when given, is a file written once the server listens and the window exists.
// The stand-in ends when its window is closed (WM_CLOSE, as taskkill sends it).
// With --ohne-fenster only the server runs (a window of another class is made, which
// ends it the same way).
#include "NvdaController.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace {

std::wstring LogPath;
std::mutex LogLock;

std::string Utf8(const wchar_t* AText) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, AText, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, AText, -1, text.data(), size, nullptr, nullptr);
    return text;
}

void AppendLine(const std::string& ALine) {
    const std::lock_guard<std::mutex> lock(LogLock);
    const HANDLE file = CreateFileW(LogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = ALine + '\n';
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring Endpoint() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t desktop[256] = {};
    DWORD needed = 0;
    GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, desktop,
                              sizeof desktop - sizeof(wchar_t), &needed);
    return L"NvdaCtlr." + std::to_wstring(session) + L'.' + desktop;
}

LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AW, LPARAM AL) {
    if (AMessage == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(AWindow, AMessage, AW, AL);
}

} // namespace

extern "C" {

error_status_t testIfRunning(handle_t) {
    AppendLine("testIfRunning");
    return 0;
}

error_status_t speakText(handle_t, const wchar_t* text) {
    AppendLine("speakText " + Utf8(text));
    return 0;
}

error_status_t cancelSpeech(handle_t) {
    AppendLine("cancelSpeech");
    return 0;
}

error_status_t brailleMessage(handle_t, const wchar_t* message) {
    AppendLine("brailleMessage " + Utf8(message));
    return 0;
}

void* __RPC_USER MIDL_user_allocate(size_t ASize) {
    return HeapAlloc(GetProcessHeap(), 0, ASize);
}

void __RPC_USER MIDL_user_free(void* APointer) {
    HeapFree(GetProcessHeap(), 0, APointer);
}

} // extern "C"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    LogPath = argv[1];

    std::wstring protocol = L"ncalrpc";
    std::wstring endpoint = Endpoint();
    if (RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(protocol.data()),
                               RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                               reinterpret_cast<RPC_WSTR>(endpoint.data()), nullptr) != RPC_S_OK)
        return 3;
    if (RpcServerRegisterIf2(NvdaController_v1_0_s_ifspec, nullptr, nullptr, RPC_IF_AUTOLISTEN,
                             RPC_C_LISTEN_MAX_CALLS_DEFAULT, static_cast<unsigned>(-1),
                             nullptr) != RPC_S_OK)
        return 4;

    const bool asNvda = argc < 4 || std::wstring(argv[3]) != L"--ohne-fenster";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = asNvda ? L"wxWindowClassNR" : L"KelvaroNvdaServerOnly";
    RegisterClassExW(&windowClass);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, asNvda ? L"NVDA" : L"", WS_OVERLAPPED, 0, 0,
                        10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 5;
    if (argc > 2) {
        const HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    RpcServerUnregisterIf(NvdaController_v1_0_s_ifspec, nullptr, TRUE);
    return 0;
}
