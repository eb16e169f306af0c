/*
 * Closes, writes and reads POSIX descriptors; the write and read loops repeat a call that a signal
 * interrupted.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace Kelvaro {

bool TFileDescriptor::close() {
    // Given up before it is closed, so a second close() or the destructor finds nothing left to
    // close.
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int AFd, const char* AData, std::size_t ASize) {
    while (ASize > 0) {
        const ssize_t n = ::write(AFd, AData, ASize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write() may take fewer bytes than offered: if it takes 4096 of 10000, the next round
        // offers the remaining 5904.
        AData += n;
        ASize -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int AFd, qsizetype ALimit, QByteArray& ABytes) {
    ABytes.clear();
    char buffer[4096];
    while (ABytes.size() < ALimit) {
        const ssize_t n = ::read(AFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        ABytes.append(buffer, n);
    }
    return true;
}

} // namespace Kelvaro
