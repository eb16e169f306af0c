#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Kelvaro {

// A large block of memory taken straight from the operating system. Entry texts and
// index arrays of big data files live in such blocks: they are allocated in one piece,
// backed by huge pages where the system offers them (first touching fresh memory is a
// large part of loading a big file), and a block reserved generously can give back its
// unused tail once its real size is known.
class BigBuffer {
public:
    // Fitting: as much as asked for (small blocks come from the ordinary heap). Huge:
    // whole huge pages, for working memory that is filled once and dropped soon, such
    // as a load's sort keys: touching fresh memory costs one fault per page, and one
    // fault for a huge page costs far less than the hundreds for the same memory in
    // small pages. Blocks too small to gain by it are Fitting ones.
    enum class Pages { Fitting, Huge };

    BigBuffer() = default;
    explicit BigBuffer(std::size_t capacity, Pages pages = Pages::Fitting);
    ~BigBuffer();
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    // False when the memory could not be had.
    bool valid() const { return FData != nullptr || FCapacity == 0; }
    char* data() { return FData; }
    const char* data() const { return FData; }
    std::size_t capacity() const { return FCapacity; }

    // Keeps the first keep bytes and returns the rest of the reservation to the system.
    void shrink(std::size_t keep);

private:
    void release();

    char* FData = nullptr;
    std::size_t FCapacity = 0; // usable bytes
    std::size_t FMapped = 0;   // bytes mapped (rounded up)
    bool FMmapped = false;
};

// A fixed-size array of trivially copyable values in a BigBuffer.
template <typename T> class BigArray {
public:
    BigArray() = default;
    explicit BigArray(std::size_t count, BigBuffer::Pages pages = BigBuffer::Pages::Fitting)
        : FBuffer(count * sizeof(T), pages), FCount(FBuffer.valid() ? count : 0) {}

    bool valid() const { return FBuffer.valid(); }
    T* data() { return reinterpret_cast<T*>(FBuffer.data()); }
    const T* data() const { return reinterpret_cast<const T*>(FBuffer.data()); }
    std::size_t size() const { return FCount; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    std::span<const T> span() const { return {data(), FCount}; }
    void shrink(std::size_t count) {
        FBuffer.shrink(count * sizeof(T));
        FCount = count;
    }

private:
    BigBuffer FBuffer;
    std::size_t FCount = 0;
};

} // namespace Kelvaro
