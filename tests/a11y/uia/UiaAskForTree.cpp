// Asks a window for its UI Automation tree as a screen reader's first request does:
// WM_GETOBJECT with UiaRootObjectId, sent from another process.
//
//   uia-ask-for-tree TITLE
// Exit code 0 when a top-level window with that title answered, 1 when there is none.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr)
        return 1;
    constexpr LPARAM UiaRootObjectId = -25;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_GETOBJECT, 0, UiaRootObjectId, SMTO_ABORTIFHUNG, 10000,
                               &result) != 0
               ? 0
               : 3;
}
