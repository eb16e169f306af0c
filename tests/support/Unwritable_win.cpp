#include "Unwritable.h"

#include "TempDir.h"

#include <windows.h>

bool runningAsRoot() {
    // Administrators on Windows still respect a file another program holds open.
    return false;
}

bool permissionsCanDenyReading() {
    return false; // Qt's permission bits on Windows do not reach the file's access list
}

Unwritable::Unwritable(const QString& path) : FPath(path) {
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        FHandle = handle;
        FActive = true;
    }
}

Unwritable::~Unwritable() {
    if (FHandle)
        ::CloseHandle(static_cast<HANDLE>(FHandle));
}
