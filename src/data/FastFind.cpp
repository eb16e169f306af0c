/*
 * Searches, counts and compares raw bytes of text, with vector instructions on x86 and plain loops
 * elsewhere. The searches test many starting places at once for the needle's first and last byte,
 * then compare the bytes between at the places that pass. Blocks are read while they fit inside
 * the text, and a scalar loop finishes the rest from the same index. AVX2 code is entered after a
 * run-time check of the processor; the public functions settle empty and oversized input before
 * that. Positions are byte offsets, and a long list of hits can be collected in batches through a
 * resume offset.
 */
#include "data/FastFind.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVARO_X86 1
#endif

namespace Kelvaro {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The last few bytes of a text: a plain loop, cheaper than a library call here.
std::size_t findScalar(const char* hay, std::size_t n, const char* needle, std::size_t m,
                       std::size_t from) {
    const char first = needle[0];
    // Written as a sum because n - m would wrap when the needle is longer than what is left.
    for (std::size_t i = from; i + m <= n; ++i)
        if (hay[i] == first && std::memcmp(hay + i + 1, needle + 1, m - 1) == 0)
            return i;
    return npos;
}

#ifdef KELVARO_X86

// Needs 2 <= m <= n: the inner comparison takes m - 2 bytes, which would wrap for a single byte.
// FindBytes sends such needles to memchr.
std::size_t findSse2(const char* hay, std::size_t n, const char* needle, std::size_t m) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    std::size_t i = 0;
    // The second load ends at i + m - 1 + 16, so that sum must stay within n. With n = 40 and m =
    // 5 the blocks at 0 and 16 run (ends 20 and 36), 32 would end at 52, and the scalar loop tests
    // places 32 to 35.
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(hay + i + bit + 1, needle + 1, m - 2) == 0)
                return i + bit;
            // Drops the lowest set bit, so places are tried from left to right and the first full
            // match is the leftmost.
            mask &= mask - 1;
        }
    }
    return findScalar(hay, n, needle, m, i);
}

// One bit for each of the 64 places from at on where the first and the last byte of a
// needle of m bytes both fit. Two blocks at a time keep both load ports busy.
__attribute__((target("avx2"))) inline std::uint64_t candidates64(const char* at, std::size_t m,
                                                                  __m256i first, __m256i last) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + m - 1));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 + m - 1));
    const __m256i e0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last));
    const __m256i e1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last));
    // The cast to 32 unsigned bits comes before widening: a hit at place 31 makes the int
    // negative, and sign extension would then set bits 32 to 63 as false candidates.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(e0)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(e1))) << 32);
}

// May run only where haveAvx2() is true, and needs m >= 2 like findSse2.
__attribute__((target("avx2"))) std::size_t findAvx2(const char* hay, std::size_t n,
                                                     const char* needle, std::size_t m) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[m - 1]);
    std::size_t i = 0;
    for (; i + m - 1 + 64 <= n; i += 64) {
        std::uint64_t mask = candidates64(hay + i, m, first, last);
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
            if (std::memcmp(hay + i + bit + 1, needle + 1, m - 2) == 0)
                return i + bit;
            mask &= mask - 1;
        }
    }
    return findScalar(hay, n, needle, m, i);
}

// The bytes between the first and the last of needle, which the candidates already match.
inline bool innerBytesMatch(const char* at, const char* needle, std::size_t m) {
    // k + 1 < m holds for no k when m is 1 or 2, so unlike the memcmp over m - 2 bytes this also
    // serves single-byte needles, which FindAllBytes passes on.
    for (std::size_t k = 1; k + 1 < m; ++k)
        if (at[k] != needle[k])
            return false;
    return true;
}

// How far ahead of the scan findAllAvx2 asks for the text.
constexpr std::size_t PrefetchAhead = 2048;

// Writes the places in ascending order, overlapping ones included: "aa" in "aaaa" gives 0, 1, 2.
// max must be at least 1, as the limit is tested after a place is stored. With max = 2 that call
// stops with 0 and 1 and sets next to 2, where the following call finds the last one.
__attribute__((target("avx2"))) std::size_t findAllAvx2(const char* hay, std::size_t n,
                                                        const char* needle, std::size_t m,
                                                        std::size_t from, std::uint32_t* out,
                                                        std::size_t max, std::size_t* next) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[m - 1]);
    std::size_t found = 0;
    std::size_t i = from;
    for (; i + m - 1 + 64 <= n; i += 64) {
        // The text a few dozen cache lines on is asked for now: the hardware's own fetching
        // ahead stops at the end of each page and falls behind while the places found are
        // worked on.
        _mm_prefetch(hay + std::min(i + PrefetchAhead, n - 1), _MM_HINT_T0);
        std::uint64_t mask = candidates64(hay + i, m, first, last);
        while (mask) {
            const std::size_t at = i + static_cast<unsigned>(__builtin_ctzll(mask));
            // Cleared before the test, because the continue below would otherwise meet the same
            // bit for ever.
            mask &= mask - 1;
            if (!innerBytesMatch(hay + at, needle, m))
                continue;
            out[found++] = static_cast<std::uint32_t>(at);
            // Candidates left in the mask are dropped here; a call from *next finds them again.
            if (found == max) {
                *next = at + 1;
                return found;
            }
        }
    }
    for (; i + m <= n; ++i) {
        if (hay[i] == needle[0] && hay[i + m - 1] == needle[m - 1] &&
            innerBytesMatch(hay + i, needle, m)) {
            out[found++] = static_cast<std::uint32_t>(i);
            if (found == max) {
                *next = i + 1;
                return found;
            }
        }
    }
    *next = n;
    return found;
}

__attribute__((target("avx2"))) inline std::uint64_t mask64(__m256i lo, __m256i hi) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32);
}

// The continuation bytes (10xxxxxx) of UTF-8 among 32.
__attribute__((target("avx2"))) inline __m256i continuations(__m256i v) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0))),
                             _mm256_set1_epi8(static_cast<char>(0x80)));
}

// The whole words of 64 bytes; returns how many bytes were done, or npos on a mismatch of
// character starts.
__attribute__((target("avx2"))) std::size_t markChangedAvx2(const char* a, const char* b,
                                                            std::size_t n, std::uint64_t* bits) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
        // Nonzero where one text has a continuation byte and the other does not, that is, where
        // their characters no longer line up.
        const std::uint64_t starts = mask64(_mm256_xor_si256(continuations(a0), continuations(b0)),
                                            _mm256_xor_si256(continuations(a1), continuations(b1)));
        if (starts)
            return npos;
        // The comparison marks equal bytes, so it is inverted to mark changed ones. i is a
        // multiple of 64, so one block fills exactly one word.
        bits[i / 64] = ~mask64(_mm256_cmpeq_epi8(a0, b0), _mm256_cmpeq_epi8(a1, b1));
    }
    return i;
}

#endif

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

#ifdef KELVARO_X86

bool haveAvx2() {
    // Asked once and kept; initialisation of a local static is thread-safe.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

} // namespace

std::size_t FindBytes(std::string_view hay, std::string_view needle) {
    const std::size_t n = hay.size(), m = needle.size();
    if (m == 0)
        return 0;
    if (m > n)
        return npos;
    // Handled apart because the vector searches need at least two bytes.
    if (m == 1) {
        const void* p = std::memchr(hay.data(), needle[0], n);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - hay.data()) : npos;
    }
#ifdef KELVARO_X86
    // Short texts (single entries) are done before wider registers would pay off.
    if (n >= 256 && haveAvx2())
        return findAvx2(hay.data(), n, needle.data(), m);
    return findSse2(hay.data(), n, needle.data(), m);
#else
    return findScalar(hay.data(), n, needle.data(), m, 0);
#endif
}

std::size_t CountBytes(std::string_view text, char byte) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t count = 0, i = 0;
#ifdef KELVARO_X86
    // Sixteen counters of a byte each, added up before any can pass 255.
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i counters = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A match compares as 0xFF, which is -1, so subtracting it adds one to that byte's
            // counter.
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, wanted));
        }
        // Sums the counters of each eight-byte half; at most 8 * 255 = 2040, so the low 32 bits of
        // a half hold it.
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == byte;
    return count;
}

// Sets bit k % 64 of bits[k / 64] where byte k differs. bits needs room for n / 64 words, rounded
// up; for n = 70 that is two, the second with its upper 58 bits zero. On false, words before the
// mismatch may already be written.
bool MarkChangedBytes(std::string_view a, std::string_view b, std::uint64_t* bits) {
    if (a.size() != b.size())
        return false;
    const std::size_t n = a.size();
    std::size_t i = 0;
#ifdef KELVARO_X86
    if (haveAvx2()) {
        i = markChangedAvx2(a.data(), b.data(), n, bits);
        if (i == npos)
            return false;
    }
#endif
    // Takes up at the multiple of 64 the vector loop reached, or at 0 without it.
    for (; i < n; i += 64) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 64 && i + k < n; ++k) {
            if (isContinuation(a[i + k]) != isContinuation(b[i + k]))
                return false;
            // Widened before the shift, since k goes up to 63.
            word |= static_cast<std::uint64_t>(a[i + k] != b[i + k]) << k;
        }
        bits[i / 64] = word;
    }
    return true;
}

// Returns how many places were stored. *next is n once the text is exhausted, else one past the
// last place stored; a full out may therefore be followed by a call that finds nothing.
std::size_t FindAllBytes(std::string_view hay, std::string_view needle, std::size_t from,
                         std::span<std::uint32_t> out, std::size_t* next) {
    const std::size_t n = hay.size(), m = needle.size();
    *next = n;
    // from >= n is tested before n - from is formed, which keeps the subtraction from wrapping.
    if (m == 0 || out.empty() || from >= n || m > n - from)
        return 0;
#ifdef KELVARO_X86
    if (haveAvx2())
        return findAllAvx2(hay.data(), n, needle.data(), m, from, out.data(), out.size(), next);
#endif
    std::size_t found = 0;
    for (std::size_t at = from; found < out.size();) {
        const std::size_t hit = FindBytes(hay.substr(at), needle);
        if (hit == npos) {
            *next = n;
            return found;
        }
        out[found++] = static_cast<std::uint32_t>(at + hit);
        // Moves on by one byte, not by m, so overlapping places are found as in findAllAvx2.
        at += hit + 1;
        *next = at;
    }
    return found;
}

} // namespace Kelvaro
