/*
 * Holds raw memory for large data: from malloc below 1 MiB, from an anonymous mapping otherwise.
 * FMmapped records which, and shrink and release follow it because the two are given back
 * differently. FCapacity is the usable size, FMapped the bytes to unmap, in whole pages for a
 * mapping.
 */
#include "data/BigBuffer.h"

#include <cstdlib>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace Kelvaro {
namespace {

constexpr std::size_t HugePage = 2u << 20;
// Below this size an ordinary allocation is cheaper than a mapping of its own.
constexpr std::size_t MapThreshold = 1u << 20;

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t n, std::size_t to) {
    // Works for any nonzero step, not just powers of two: 1050000 in pages of 4096 gives 257 *
    // 4096 = 1052672.
    return (n + to - 1) / to * to;
}

} // namespace

BigBuffer::BigBuffer(std::size_t capacity) {
    if (capacity == 0)
        return;
    if (capacity < MapThreshold) {
        FData = static_cast<char*>(std::malloc(capacity));
        FCapacity = FData ? capacity : 0;
        FMapped = FCapacity;
        if (!FData)
            FCapacity = 1; // remember the failure: valid() is false
        return;
    }
    const std::size_t size = roundUp(capacity, pageSize());
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        // The same failure mark as for malloc; a released buffer has capacity 0 instead.
        FCapacity = 1;
        return;
    }
    if (size >= HugePage)
        ::madvise(p, size, MADV_HUGEPAGE);
    FData = static_cast<char*>(p);
    FCapacity = capacity;
    FMapped = size;
    FMmapped = true;
}

BigBuffer::~BigBuffer() {
    release();
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FCapacity(std::exchange(other.FCapacity, 0)),
      FMapped(std::exchange(other.FMapped, 0)), FMmapped(std::exchange(other.FMmapped, false)) {}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
    if (this != &other) {
        release();
        FData = std::exchange(other.FData, nullptr);
        FCapacity = std::exchange(other.FCapacity, 0);
        FMapped = std::exchange(other.FMapped, 0);
        FMmapped = std::exchange(other.FMmapped, false);
    }
    return *this;
}

void BigBuffer::shrink(std::size_t keep) {
    if (!FData || keep >= FCapacity)
        return;
    FCapacity = keep;
    // A malloc block stays whole until release; only its capacity drops.
    if (!FMmapped)
        return;
    // The page holding the last kept byte must stay: with 4096-byte pages, keep = 5000 retains
    // 8192 bytes.
    const std::size_t kept = roundUp(keep, pageSize());
    if (kept < FMapped) {
        ::munmap(FData + kept, FMapped - kept);
        FMapped = kept;
    }
}

void BigBuffer::release() {
    if (FData) {
        if (FMmapped) {
            // After shrink(0) on a mapping, FData is still set but no pages are left, and munmap
            // rejects a length of zero.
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
