#include "platform/BigBuffer.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace Kelvaro {
namespace {

constexpr std::size_t HugePage = 2u << 20;
// Below this size an ordinary allocation is cheaper than a mapping of its own.
constexpr std::size_t MapThreshold = 1u << 20;
// From this size on a block of whole huge pages pays: zeroing one huge page costs about
// as much as faulting in a few dozen small ones.
constexpr std::size_t HugeThreshold = 256u << 10;

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// Maps size bytes (a multiple of the page size). A mapping of a huge page or more starts
// on a huge page boundary, so that all of it can be backed by huge pages.
void* mapAligned(std::size_t size) {
    if (size < HugePage)
        return ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* p = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED)
        return p;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        ::munmap(p, aligned - start);
    const std::uintptr_t end = start + size + HugePage;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

BigBuffer::BigBuffer(std::size_t capacity, Pages pages) {
    if (capacity == 0)
        return;
    if (capacity < HugeThreshold)
        pages = Pages::Fitting;
    if (capacity < MapThreshold && pages == Pages::Fitting) {
        FData = static_cast<char*>(std::malloc(capacity));
        FCapacity = FData ? capacity : 0;
        FMapped = FCapacity;
        if (!FData)
            FCapacity = 1; // remember the failure: valid() is false
        return;
    }
    const std::size_t size =
        pages == Pages::Huge ? roundUp(capacity, HugePage) : roundUp(capacity, pageSize());
    void* p = mapAligned(size);
    if (p == MAP_FAILED) {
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
    const std::size_t kept = roundUp(keep, pageSize());
    if (kept < FMapped) {
        ::munmap(FData + kept, FMapped - kept);
        FMapped = kept;
    }
}

void BigBuffer::release() {
    if (FData) {
        if (FMmapped) {
            if (FMapped > 0)
                ::munmap(FData, FMapped);
        } else {
            std::free(FData);
        }
    }
    FData = nullptr;
    FCapacity = 0;
    FMapped = 0;
    FMmapped = false;
}

} // namespace Kelvaro
