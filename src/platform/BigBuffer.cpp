#include "platform/BigBuffer.h"

#include <utility>

// What a block does the same on every system: it is moved, and freed at its end.
namespace Kelvaro {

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

} // namespace Kelvaro
