#include "platform/BigBuffer.h"

#include <windows.h>

#include <cstdlib>

namespace Kelvaro {
namespace {

// Below this size an ordinary allocation is cheaper than a reservation of its own.
constexpr std::size_t MapThreshold = 1u << 20;

std::size_t pageSize() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

// Windows gives large pages only to programs holding a privilege that ordinary users do
// not have, so every block here takes ordinary pages; a huge block is a plain one.
BigBuffer::BigBuffer(std::size_t capacity, Pages) {
    if (capacity == 0)
        return;
    if (capacity < MapThreshold) {
        FData = static_cast<char*>(std::malloc(capacity));
        FCapacity = FData ? capacity : 1; // 1 without memory: valid() is false
        FMapped = FData ? capacity : 0;
        return;
    }
    const std::size_t size = roundUp(capacity, pageSize());
    void* p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) {
        FCapacity = 1;
        return;
    }
    FData = static_cast<char*>(p);
    FCapacity = capacity;
    FMapped = size;
    FMmapped = true;
}

void BigBuffer::shrink(std::size_t keep) {
    if (!FData || keep >= FCapacity)
        return;
    FCapacity = keep;
    if (!FMmapped)
        return;
    // The tail's memory goes back; its addresses stay reserved until the block is freed.
    const std::size_t kept = roundUp(keep, pageSize());
    if (kept < FMapped) {
        ::VirtualFree(FData + kept, FMapped - kept, MEM_DECOMMIT);
        FMapped = kept;
    }
}

void BigBuffer::release() {
    if (FData) {
        if (FMmapped)
            ::VirtualFree(FData, 0, MEM_RELEASE);
        else
            std::free(FData);
    }
    FData = nullptr;
    FCapacity = 0;
    FMapped = 0;
    FMmapped = false;
}

} // namespace Kelvaro
