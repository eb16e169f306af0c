// A stand-in for NVDA's controller client library, "nvdaControllerClient64.dll": the four
// functions the program calls, each writing its call as one UTF-8 line to the file named
// by the environment variable KELVARO_NVDA_LOG ("speakText <text>", "brailleMessage
// <text>", "cancelSpeech", "testIfRunning"). Every call succeeds (returns 0).
#include <windows.h>

#include <string>

namespace {

void logCall(const char* AName, const wchar_t* AText) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KELVARO_NVDA_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string line = AName;
    if (AText) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, AText, -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, AText, -1, text.data(), size, nullptr, nullptr);
        line += ' ' + text;
    }
    line += '\n';
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" {

__declspec(dllexport) unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    logCall("speakText", text);
    return 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_brailleMessage(const wchar_t* text) {
    logCall("brailleMessage", text);
    return 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_cancelSpeech() {
    logCall("cancelSpeech", nullptr);
    return 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_testIfRunning() {
    logCall("testIfRunning", nullptr);
    return 0;
}

} // extern "C"
