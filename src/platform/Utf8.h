#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// UTF-8 at the byte level, as both file names and file contents need it.
namespace Kelvaro {

// True when bytes form valid UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF). hasNonAscii tells whether any byte was beyond ASCII.
bool IsValidUtf8(std::string_view bytes, bool* hasNonAscii = nullptr);

// Skips ASCII many bytes at a time (most of a text file is ASCII): stops at the first
// byte beyond ASCII, or where fewer than eight bytes are left.
inline const unsigned char* SkipAsciiWords(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (high)
            return p + std::countr_zero(high);
    }
#endif
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (const std::uint64_t high = word & 0x8080808080808080ull)
            return p + std::countr_zero(high) / 8;
        p += 8;
    }
    return p;
}

// One code point of valid UTF-8 at p; p moves past it.
inline char32_t DecodeUtf8(const unsigned char*& p) {
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    if (c < 0xE0) {
        const char32_t ch = ((c & 0x1Fu) << 6) | (p[0] & 0x3Fu);
        p += 1;
        return ch;
    }
    if (c < 0xF0) {
        const char32_t ch = ((c & 0x0Fu) << 12) | ((p[0] & 0x3Fu) << 6) | (p[1] & 0x3Fu);
        p += 2;
        return ch;
    }
    const char32_t ch =
        ((c & 0x07u) << 18) | ((p[0] & 0x3Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    p += 3;
    return ch;
}

// Writes a code point as UTF-8 (1 to 4 bytes) and returns the number of bytes.
inline std::size_t EncodeUtf8(char32_t ch, char* out) {
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (ch >> 18));
    out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (ch & 0x3F));
    return 4;
}

} // namespace Kelvaro
