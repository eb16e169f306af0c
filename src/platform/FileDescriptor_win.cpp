/*
 * Closes, writes and reads Windows handles, with loops because one system call may move only part
 * of the data.
 */
#include "platform/FileDescriptor.h"

#include <windows.h>

#include <algorithm>

namespace Kelvaro {

bool TFileDescriptor::close() {
    // The member is already invalid when CloseHandle runs, so the destructor cannot close the same
    // handle twice.
    const TNativeFile handle = release();
    return handle == InvalidNativeFile || handle == nullptr || ::CloseHandle(handle) != 0;
}

bool WriteAll(TNativeFile AFd, const char* AData, std::size_t ASize) {
    while (ASize > 0) {
        // WriteFile counts in a DWORD: 4 GiB cast directly would become 0, whereas this sends four
        // pieces of 1 GiB.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(ASize, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(AFd, AData, piece, &written, nullptr) || written == 0)
            return false;
        AData += written;
        ASize -= written;
    }
    return true;
}

bool ReadAll(TNativeFile AFd, qsizetype ALimit, QByteArray& ABytes) {
    ABytes.clear();
    char buffer[4096];
    while (ABytes.size() < ALimit) {
        DWORD n = 0;
        if (!::ReadFile(AFd, buffer, sizeof buffer, &n, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE; // a pipe's writer is done
        if (n == 0)
            break;
        ABytes.append(buffer, static_cast<qsizetype>(n));
    }
    return true;
}

} // namespace Kelvaro
