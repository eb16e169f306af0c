#include "data/DataFileParser.h"

#include "data/EntrySort.h"
#include "data/LineStoreBuilder.h"
#include "data/TextCodec.h"
#include "platform/BigBuffer.h"
#include "platform/TwoThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kelvaro {
namespace {

using B = LineStoreBuilder;

// Lower-case and upper-case ASCII in one table: the common case of the hot loops.
struct AsciiLower {
    unsigned char t[128];
    constexpr AsciiLower() : t() {
        for (int i = 0; i < 128; ++i)
            t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr AsciiLower asciiLower;

// Where the texts as typed are kept as case bits: sets the bits of the n bytes at
// ic[0..n) that the lower case changed, each marked in m (bit k for byte k; n <= 16).
// The bits' words are zero there; pos is the place of ic in the lower-case texts.
inline void setCaseBits(std::uint64_t* bits, std::size_t pos, std::uint64_t m) {
    bits[pos / 64] |= m << (pos % 64);
    if (pos % 64 > 48)
        bits[pos / 64 + 1] |= m >> (64 - pos % 64);
}

// Upper-case ASCII letters A..Z of a word of eight bytes, none of them above 0x7F: bit 7
// set in each byte that is one.
inline std::uint64_t upperAscii(std::uint64_t word) {
    const std::uint64_t geA = word + 0x3F3F3F3F3F3F3F3Full; // >= 'A' sets bit 7
    const std::uint64_t gtZ = word + 0x2525252525252525ull; // > 'Z' sets bit 7
    return geA & ~gtZ & 0x8080808080808080ull;
}

// Bit 7 of each byte of such a word to one bit each, byte k to bit k.
inline std::uint64_t byteBits(std::uint64_t upper) {
    return ((upper >> 7) * 0x0102040810204080ull) >> 56;
}

// What a character becomes: its UTF-8 bytes as typed and in lower case, and whether the
// case bits can tell the one from the other (see TypedFromLower).
struct CharCase {
    char typed[4] = {};
    char lower[6] = {}; // WriteLowerCaseUtf8 writes at most six
    std::uint8_t typedBytes = 0, lowerBytes = 0;
    std::uint8_t caseBits = 0; // bit k: byte k of the lower case differs from the typed one
    bool asBits = false;       // as long as typed, and each byte differs in bit 5 only

    CharCase() = default;
    explicit CharCase(char32_t ch) {
        typedBytes = static_cast<std::uint8_t>(EncodeUtf8(ch, typed));
        lowerBytes = static_cast<std::uint8_t>(WriteLowerCaseUtf8(ch, lower));
        asBits = lowerBytes == typedBytes;
        for (std::size_t k = 0; asBits && k < lowerBytes; ++k) {
            const auto t = static_cast<unsigned char>(typed[k]);
            const auto l = static_cast<unsigned char>(lower[k]);
            if (t == l)
                continue;
            asBits = DiffersInBitFive(t, l);
            caseBits = static_cast<std::uint8_t>(caseBits | 1u << k);
        }
    }
};

// The characters of a list beyond ASCII are nearly all of these: the bytes from 0x80 on
// in Windows-1252, and U+0080 to U+00FF in UTF-8 (umlauts, ß, accents).
struct CharCases {
    std::array<CharCase, 128> cp1252, latin1;
    CharCases() {
        for (std::size_t i = 0; i < 128; ++i) {
            cp1252[i] = CharCase(Cp1252ToUnicode(static_cast<unsigned char>(0x80 + i)));
            latin1[i] = CharCase(static_cast<char32_t>(0x80 + i));
        }
    }
};

const CharCases& charCases() {
    static const CharCases cases;
    return cases;
}

// Writes the text of one line (UTF-8 or Windows-1252 input) in lower case, and as UTF-8
// as typed (Typed) or as case bits: bit i % 64 of bits[i / 64] set for each byte i of the
// lower-case texts (from icBase on) that the lower case changed, in words that are zero.
// Without Typed: false, the line only partly written, where a character's text as typed
// cannot be told by the bits (see TypedFromLower). The lower-case text may be followed by
// up to fifteen bytes more, which the next text overwrites.
template <bool Utf8, bool Typed>
bool convertLine(const unsigned char* p, const unsigned char* end, const CharCases& cases,
                 char*& cs, char*& ic, const char* icBase = nullptr,
                 std::uint64_t* bits = nullptr) {
    const unsigned char* const begin = p;
    // The ASCII of the eight-byte word (bytes that are not of the line zero) at ic, its
    // n bytes of the line written as typed and marked in the case bits.
    const auto eightAscii = [&](std::uint64_t word, std::size_t n) {
        const std::uint64_t upper = upperAscii(word);
        if constexpr (Typed) {
            std::memcpy(cs, p, n);
            cs += n;
        } else if (upper) {
            setCaseBits(bits, static_cast<std::size_t>(ic - icBase), byteBits(upper));
        }
        const std::uint64_t lowered = word | (upper >> 2);
        std::memcpy(ic, &lowered, 8);
        p += n, ic += n;
    };
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII sixteen bytes at a time, up to the first byte from 0x80 on.
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            const int n = high ? std::countr_zero(high) : 16;
            if (n == 0)
                break;
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                                _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ic),
                             _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
            if constexpr (Typed) {
                std::memcpy(cs, p, 16); // the line goes on for at least as many bytes
                cs += n;
            } else if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(upper)) &
                                      (0xFFFFu >> (16 - n))) {
                setCaseBits(bits, static_cast<std::size_t>(ic - icBase), m);
            }
            p += n, ic += n;
            if (n < 16)
                break;
        }
#endif
        // Runs of ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            eightAscii(word, 8);
        }
        if (p >= end)
            break;
        // Fewer than eight bytes left: the eight that end the line, those before p shifted
        // out, when they are ASCII.
        if (end - p < 8 && end - begin >= 8 && *p < 0x80) {
            const auto rest = static_cast<std::size_t>(end - p);
            std::uint64_t word;
            std::memcpy(&word, end - 8, 8);
            word >>= 8 * (8 - rest);
            if ((word & 0x8080808080808080ull) == 0) {
                eightAscii(word, rest);
                break;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            if constexpr (Typed)
                *cs++ = static_cast<char>(c);
            else if (c >= 'A' && c <= 'Z')
                setCaseBits(bits, static_cast<std::size_t>(ic - icBase), 1);
            *ic++ = static_cast<char>(asciiLower.t[c]);
            ++p;
            continue;
        }
        const CharCase* known;
        CharCase other;
        if constexpr (Utf8) {
            if ((c & 0xFE) == 0xC2 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                known = &cases.latin1[static_cast<std::size_t>((c & 1) << 6 | (p[1] & 0x3F))];
                p += 2;
            } else { // any other character: its UTF-8 as typed is the line's bytes
                other = CharCase(DecodeUtf8(p));
                known = &other;
            }
        } else {
            known = &cases.cp1252[c - 0x80u];
            ++p;
        }
        if constexpr (Typed) {
            std::memcpy(cs, known->typed, known->typedBytes);
            cs += known->typedBytes;
        } else {
            if (!known->asBits)
                return false;
            if (known->caseBits)
                setCaseBits(bits, static_cast<std::size_t>(ic - icBase), known->caseBits);
        }
        std::memcpy(ic, known->lower, known->lowerBytes);
        ic += known->lowerBytes;
    }
    return true;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// A line's hash for the duplicate test: two lanes of sixteen bytes a time, each a
// multiply and a turn per word, mixed well once at the end. A mix per word cost a tenth
// of the loading.
std::uint64_t hashBytes(std::string_view s) {
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ s.size(), b = 0xC2B2AE3D27D4EB4Full;
    const auto step = [](std::uint64_t h, std::uint64_t w, std::uint64_t k, int turn) {
        return std::rotl((h ^ w) * k, turn);
    };
    constexpr std::uint64_t K1 = 0x87C37B91114253D5ull, K2 = 0x4CF5AD432745937Full;
    std::size_t i = 0;
    for (; i + 16 <= s.size(); i += 16) {
        std::uint64_t w0, w1;
        std::memcpy(&w0, s.data() + i, 8);
        std::memcpy(&w1, s.data() + i + 8, 8);
        a = step(a, w0, K1, 31);
        b = step(b, w1, K2, 33);
    }
    if (i + 8 <= s.size()) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        a = step(a, w, K1, 31);
        i += 8;
    }
    // The last bytes: the eight that end the text (some hashed already), or fewer.
    std::uint64_t tail = 0;
    if (s.size() >= 8)
        std::memcpy(&tail, s.data() + s.size() - 8, 8);
    else
        for (; i < s.size(); ++i)
            tail = tail << 8 | static_cast<unsigned char>(s[i]);
    b = step(b, tail, K2, 33);
    return mix(a ^ std::rotl(b, 17));
}

// Finds the end of the line starting at p: the next CR or LF.
const char* lineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
        if (breaks)
            return p + std::countr_zero(breaks);
    }
#endif
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // A byte is CR or LF when it equals 0x0D or 0x0A; both are below 0x0E, so first
        // find bytes below 0x0E cheaply and check them one by one.
        const std::uint64_t low = (w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull;
        if (low) {
            const char* q = p + (__builtin_ctzll(low) >> 3);
            for (; q < p + 8; ++q)
                if (*q == '\n' || *q == '\r')
                    return q;
        }
        p += 8;
    }
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

const char* skipBreak(const char* q, const char* end) {
    if (q < end && *q == '\r')
        return (q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
    return q < end ? q + 1 : q;
}

template <bool Utf8> QString titleOf(const char* p, const char* e) {
    std::size_t b;
    const std::size_t len = trimmedBounds(std::string_view(p, static_cast<std::size_t>(e - p)), &b);
    if constexpr (Utf8)
        return QString::fromUtf8(p + b, static_cast<qsizetype>(len));
    QString titel(static_cast<qsizetype>(len), Qt::Uninitialized);
    for (std::size_t i = 0; i < len; ++i)
        titel[static_cast<qsizetype>(i)] =
            QChar(Cp1252ToUnicode(static_cast<unsigned char>(p[b + i])));
    return titel;
}

// Builds a block of loaded lines line by line: each line trimmed, as written and in lower
// case, and finds the entries (the first line of each lower-case text). Its lines are
// numbered from 0 on; the block learns its first slot when it is finished.
template <bool Utf8> class LoadedBlockWriter {
public:
    // Room for text of the given size and at most maxLines lines (the title counted), of
    // which about expectedLines are to come: the duplicate table is made for them and
    // grows when there are more.
    bool reserve(std::size_t bytes, std::size_t maxLines, std::size_t expectedLines) {
        const std::size_t growth = Utf8 ? 1 : 3; // a Windows-1252 byte: up to 3 UTF-8 bytes
        const std::size_t csCap = bytes * growth + maxLines;
        const std::size_t icCap = bytes * growth * 3 / 2 + maxLines + 64;
        if (csCap > 0xFFFF0000ull || icCap > 0xFFFF0000ull)
            return false; // offsets are 32 bits
        FMaxLines = maxLines;
        FBlock = B::makeBlock(0, static_cast<std::uint32_t>(maxLines), csCap, icCap);
        if (!B::valid(*FBlock))
            return false;
        FCs0 = FCs = B::cs(*FBlock).data();
        FIc0 = FIc = B::ic(*FBlock).data();
        FCsStart = B::csStart(*FBlock).data();
        FIcStart = B::icStart(*FBlock).data();
        // The texts as typed are kept as case bits while every line allows it; the room
        // for them is then only the current line's.
        FBits = BigArray<std::uint64_t>((icCap + 63) / 64 + 2);
        FAsBits = FBits.valid();
        // Lines are numbered below maxLines; the bits above them in a table entry hold
        // part of the text's hash.
        FLineMask = static_cast<std::uint32_t>((std::uint64_t{1} << std::bit_width(maxLines)) - 1);
        std::size_t tableSize = 1024;
        while (tableSize / 4 * 3 < std::min(expectedLines, maxLines))
            tableSize <<= 1;
        return makeTable(tableSize);
    }

    // One line's bytes, line break excluded. False when the bytes do not fit what was
    // reserved for them or are no valid UTF-8 (the file changed while it was read).
    bool add(const char* p, const char* e) {
        if (FLine + 1 >= FMaxLines)
            return false;
        std::size_t b;
        const std::size_t len =
            trimmedBounds(std::string_view(p, static_cast<std::size_t>(e - p)), &b);
        if constexpr (Utf8) {
            if (!IsValidUtf8(std::string_view(p + b, len)))
                return false;
        }
        const auto icAt = static_cast<std::uint32_t>(FIc - FIc0);
        const auto csAt = FAsBits ? icAt : static_cast<std::uint32_t>(FCs - FCs0);
        FCsStart[FLine] = csAt;
        const auto* from = reinterpret_cast<const unsigned char*>(p + b);
        if (FAsBits) {
            // Zero words for the bits of the line, were each of its bytes three in UTF-8.
            zeroBitsTo((icAt + (Utf8 ? 1 : 3) * len) / 64 + 2);
            if (!convertLine<Utf8, false>(from, from + len, FCases, FCs, FIc, FIc0, FBits.data())) {
                FIc = FIc0 + icAt; // the line again, with its text as typed
                keepTyped(icAt);
            }
        }
        if (!FAsBits)
            convertLine<Utf8, true>(from, from + len, FCases, FCs, FIc);
        const std::string_view lower(FIc0 + icAt, static_cast<std::size_t>(FIc - FIc0) - icAt);
        noteIcStart(icAt, csAt);
        if (!FAsBits)
            *FCs++ = '\n';
        *FIc++ = '\n';
        ++FLine;
        return len == 0 || queueEntry(lower, FLine - 1);
    }

    // After the last line: the end of the last text, the last entries, and the room not
    // used given back. False when a bigger duplicate table could not be had.
    bool close() {
        if (!FBlock)
            return true;
        const auto icEnd = static_cast<std::uint32_t>(FIc - FIc0);
        FCsStart[FLine] = FAsBits ? icEnd : static_cast<std::uint32_t>(FCs - FCs0);
        noteIcStart(icEnd, FCsStart[FLine]);
        for (; FTested < FQueued; ++FTested)
            if (!addEntry(FQueue[FTested % QueueLength]))
                return false;
        if (FAsBits) {
            const std::size_t words = (std::size_t{icEnd} + 8 + 63) / 64;
            zeroBitsTo(words);
            FBits.shrink(words);
            B::keepTypedAsBits(*FBlock, std::move(FBits));
        } else {
            B::cs(*FBlock).shrink(static_cast<std::size_t>(FCs - FCs0));
        }
        B::ic(*FBlock).shrink(static_cast<std::size_t>(FIc - FIc0));
        B::csStart(*FBlock).shrink(FLine + 1);
        if (FSharedStarts)
            B::icStart(*FBlock) = BigArray<std::uint32_t>(); // the same as the other one
        else
            B::icStart(*FBlock).shrink(FLine + 1);
        return true;
    }

    std::uint32_t lines() const { return FLine; }
    // The entries, the first line of each lower-case text, as one bit for each line of the
    // closed block: the table knows them, and these take far less memory than a list while
    // both halves are parsed.
    std::vector<std::uint64_t> entryBits() const {
        std::vector<std::uint64_t> bits((FLine + 63) / 64);
        for (std::size_t h = 0; h < FTable.size(); ++h) {
            if (FTable[h] == 0)
                continue;
            const std::uint32_t line = lineIn(FTable[h]);
            bits[line / 64] |= std::uint64_t{1} << (line % 64);
        }
        return bits;
    }
    std::string_view icText(std::uint32_t line) const {
        const std::uint32_t* starts = FSharedStarts ? FCsStart : FIcStart;
        return {FIc0 + starts[line], starts[line + 1] - starts[line] - 1};
    }
    // Whether one of the lines has this lower-case text, whose hash is given. Read only:
    // two threads may ask.
    bool has(std::string_view lower, std::uint64_t hash) const {
        const std::uint32_t tag = tagOf(hash);
        for (std::size_t h = hash & FMask; FTable[h] != 0; h = (h + 1) & FMask)
            if (((FTable[h] ^ tag) & ~FLineMask) == 0 && icText(lineIn(FTable[h])) == lower)
                return true;
        return false;
    }

    // Fetches the table's place for a text of this hash ahead of has().
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&FTable[hash & FMask]); }

    void dropTable() { FTable = BigArray<std::uint32_t>(); }

    // The closed block, its lines from slot first on; nullptr when it has no lines.
    std::shared_ptr<TextBlock> finish(SlotId first) {
        dropTable();
        if (FLine == 0)
            return nullptr;
        B::setFirstSlot(*FBlock, first);
        B::setCount(*FBlock, FLine);
        return std::move(FBlock);
    }

private:
    void zeroBitsTo(std::size_t words) {
        while (FBitsZeroed < words) // a word or two a line
            FBits[FBitsZeroed++] = 0;
    }

    // From this line on the texts as typed are stored: those of the lines before it, the
    // lower-case texts up to byte at, are made from their lower case and bits.
    void keepTyped(std::size_t at) {
        std::memcpy(FCs0, FIc0, at);
        TypedFromLower(FBits.data(), 0, FCs0, at);
        FCs = FCs0 + at;
        FAsBits = false;
        FBits = BigArray<std::uint64_t>();
    }

    // The lower-case texts take as many bytes as the texts themselves nearly always (in
    // Windows-1252 always), and then both share one list of starts: the second list is
    // written only from the first line where they differ.
    void noteIcStart(std::uint32_t icAt, std::uint32_t csAt) {
        if (FSharedStarts && icAt == csAt)
            return;
        if (FSharedStarts) {
            std::memcpy(FIcStart, FCsStart, FLine * sizeof(std::uint32_t));
            FSharedStarts = false;
        }
        FIcStart[FLine] = icAt;
    }

    // Duplicate test on the lower-case texts: an open-addressing table, at most three
    // quarters full, of line + 1 tagged with hash bits: a probe looks at a text only
    // when the tags agree, and seldom in vain.
    std::uint32_t tagOf(std::uint64_t hash) const {
        return static_cast<std::uint32_t>(hash >> 32) & ~FLineMask;
    }
    std::uint32_t lineIn(std::uint32_t entry) const { return (entry & FLineMask) - 1; }

    bool makeTable(std::size_t size) {
        FTable = BigArray<std::uint32_t>(size);
        if (!FTable.valid())
            return false;
        std::memset(FTable.data(), 0, size * sizeof(std::uint32_t));
        FMask = size - 1;
        return true;
    }

    // A line waits for its test until a few more lines are written: meanwhile its place
    // in the table, far from the last line's, is fetched from memory. The lines are
    // tested in file order all the same.
    struct Queued {
        std::string_view lower;
        std::uint64_t hash;
        std::uint32_t line;
    };
    static constexpr std::size_t QueueLength = 16;

    bool queueEntry(std::string_view lower, std::uint32_t line) {
        if (FQueued - FTested == QueueLength && !addEntry(FQueue[FTested++ % QueueLength]))
            return false;
        const std::uint64_t hash = hashBytes(lower);
        __builtin_prefetch(&FTable[hash & FMask]);
        // Field by field: a whole Queued built apart and copied in stalls on the copy.
        Queued& q = FQueue[FQueued++ % QueueLength];
        q.lower = lower;
        q.hash = hash;
        q.line = line;
        return true;
    }

    // False when a bigger table could not be had.
    bool addEntry(const Queued& q) {
        if (FEntryCount >= (FMask + 1) / 4 * 3 && !growTable())
            return false;
        const std::uint32_t tag = tagOf(q.hash);
        std::size_t h = q.hash & FMask;
        for (; FTable[h] != 0; h = (h + 1) & FMask)
            if (((FTable[h] ^ tag) & ~FLineMask) == 0 && icText(lineIn(FTable[h])) == q.lower)
                return true;
        FTable[h] = tag | (q.line + 1);
        ++FEntryCount;
        return true;
    }

    bool growTable() {
        const BigArray<std::uint32_t> old = std::move(FTable);
        if (!makeTable(old.size() * 2))
            return false;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old[i] == 0)
                continue;
            const std::uint64_t hash = hashBytes(icText(lineIn(old[i])));
            std::size_t h = hash & FMask;
            while (FTable[h] != 0)
                h = (h + 1) & FMask;
            FTable[h] = old[i];
        }
        return true;
    }

    const CharCases& FCases = charCases();
    std::shared_ptr<TextBlock> FBlock;
    char *FCs0 = nullptr, *FCs = nullptr, *FIc0 = nullptr, *FIc = nullptr;
    std::uint32_t *FCsStart = nullptr, *FIcStart = nullptr;
    bool FSharedStarts = true;
    BigArray<std::uint64_t> FBits;
    std::size_t FBitsZeroed = 0; // words
    bool FAsBits = false;
    std::size_t FMaxLines = 0;
    std::uint32_t FLine = 0;
    BigArray<std::uint32_t> FTable;
    std::size_t FMask = 0;
    std::uint32_t FLineMask = 0;
    std::array<Queued, QueueLength> FQueue;
    std::size_t FQueued = 0, FTested = 0;
    std::size_t FEntryCount = 0;
};

// The bytes are read in pieces of this size into one buffer, which grows only for a
// line longer than that. Small: two halves read at once, and their buffers are in use
// while the most memory is.
constexpr std::size_t ReadPieceBytes = 256u << 10;

// Reads the bytes [from, to) of the text in pieces and hands their lines to the writer;
// with titel, the first line is the title. False when reading failed, the lines do not
// fit the writer, or stop was set (the other half failed).
template <bool Utf8>
bool parseRange(const ReadPiece& read, std::size_t from, std::size_t to,
                LoadedBlockWriter<Utf8>& writer, QString* titel, const std::atomic<bool>& stop) {
    BigBuffer buffer(std::min(ReadPieceBytes, std::max<std::size_t>(to - from, 1)));
    if (!buffer.valid())
        return false;
    bool titled = titel == nullptr;
    std::size_t have = 0, offset = from;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (have == buffer.capacity()) { // one line fills the buffer: make room for more
            BigBuffer bigger(buffer.capacity() * 2, BigBuffer::Pages::Huge);
            if (!bigger.valid())
                return false;
            std::memcpy(bigger.data(), buffer.data(), have);
            buffer = std::move(bigger);
        }
        // Never more than the bytes the block was reserved for.
        const std::size_t want = std::min(buffer.capacity() - have, to - offset);
        const std::optional<std::size_t> got = want ? read(offset, buffer.data() + have, want) : 0;
        if (!got)
            return false;
        have += *got;
        offset += *got;
        const bool atEnd = *got == 0 || offset == to;
        const char* p = buffer.data();
        const char* const end = p + have;
        while (p < end) {
            const char* e = lineEnd(p, end);
            // A line is complete at its break; a CR at the end may be half of CR LF.
            if (!atEnd && (e == end || (*e == '\r' && e + 1 == end)))
                break;
            if (!titled) {
                *titel = titleOf<Utf8>(p, e);
                titled = true;
            } else if (!writer.add(p, e)) {
                return false;
            }
            // A line break at the very end adds no empty line.
            p = skipBreak(e, end);
        }
        if (atEnd)
            break;
        have = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, have);
    }
    buffer = BigBuffer(); // the most memory is in use when both halves end
    return writer.close();
}

// Where the second half of a text begins: at the first line that starts after byte near
// (a CR LF pair stays whole). bytes when no line starts after it; nullopt when reading
// failed.
std::optional<std::size_t> secondHalfStart(const ReadPiece& read, std::size_t bytes,
                                           std::size_t near) {
    std::string piece(64u << 10, '\0');
    // From the byte before: when it is a line break, a line starts at near itself.
    std::size_t offset = std::min(near, bytes) - (near > 0 ? 1 : 0);
    bool afterCr = false;
    while (offset < bytes) {
        const std::optional<std::size_t> got =
            read(offset, piece.data(), std::min(piece.size(), bytes - offset));
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break; // the file got shorter: one part
        for (std::size_t i = 0; i < *got; ++i) {
            const char c = piece[i];
            if (afterCr)
                return offset + i + (c == '\n' ? 1 : 0);
            if (c == '\n')
                return offset + i + 1;
            afterCr = c == '\r';
        }
        offset += *got;
    }
    return bytes;
}

// About the share of maxLines that a part of bytes of a text of total bytes holds.
std::size_t linesOfPart(std::size_t maxLines, std::size_t bytes, std::size_t total) {
    return static_cast<std::size_t>(static_cast<double>(maxLines) * static_cast<double>(bytes) /
                                    static_cast<double>(std::max<std::size_t>(total, 1))) +
           64;
}

// Drops from the second half's entries (bits of its lines) those whose text the first
// half has: the first line of a text in the file wins. Many are checked on two threads,
// each on its own words of bits.
template <bool Utf8>
void dropEntriesOfFirstHalf(const LoadedBlockWriter<Utf8>& first,
                            const LoadedBlockWriter<Utf8>& second,
                            std::vector<std::uint64_t>& bits) {
    // Lines are taken a few at a time: first each one's place in the table is fetched,
    // then they are checked.
    const auto check = [&](std::size_t beginWord, std::size_t endWord) {
        constexpr std::size_t Batch = 32;
        std::array<std::uint32_t, Batch> lines;
        std::array<std::uint64_t, Batch> hashes;
        std::size_t n = 0;
        const auto checkBatch = [&] {
            for (std::size_t i = 0; i < n; ++i) {
                hashes[i] = hashBytes(second.icText(lines[i]));
                first.prefetch(hashes[i]);
            }
            for (std::size_t i = 0; i < n; ++i)
                if (first.has(second.icText(lines[i]), hashes[i]))
                    bits[lines[i] / 64] &= ~(std::uint64_t{1} << (lines[i] % 64));
            n = 0;
        };
        for (std::size_t w = beginWord; w < endWord; ++w)
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                lines[n++] = static_cast<std::uint32_t>(w * 64 + std::countr_zero(word));
                if (n == Batch)
                    checkBatch();
            }
        checkBatch();
    };
    constexpr std::size_t TwoThreadsFrom = 1 << 15; // lines
    if (second.lines() < TwoThreadsFrom) {
        check(0, bits.size());
        return;
    }
    const std::size_t middle = bits.size() / 2;
    OnTwoThreads([&] { check(0, middle); }, [&] { check(middle, bits.size()); });
}

template <bool Utf8>
std::optional<ParsedDataFile> parse(const ReadPiece& read, std::size_t bytes, std::size_t maxLines,
                                    const ParseOptions& options) {
    const unsigned cores = options.Cores ? options.Cores : std::thread::hardware_concurrency();
    std::size_t split = bytes;
    if (cores >= 2 && bytes >= options.TwoHalvesFrom && bytes > 0) {
        const std::optional<std::size_t> start =
            secondHalfStart(read, bytes, options.SplitNear.value_or(bytes / 2));
        if (!start)
            return std::nullopt;
        split = *start;
    }
    const bool halves = split < bytes;

    // Each thread reserves its own block and table: touching fresh memory is a large
    // part of the work. A half that fails stops the other one.
    LoadedBlockWriter<Utf8> first, second;
    QString titel;
    std::atomic<bool> failed = false;
    std::vector<std::uint64_t> firstBits, secondBits;
    const auto parseFirst = [&] {
        try {
            if (!first.reserve(split, maxLines,
                               halves ? linesOfPart(maxLines, split, bytes) : maxLines) ||
                !parseRange(read, 0, split, first, &titel, failed))
                failed = true;
            else
                firstBits = first.entryBits();
        } catch (...) {
            failed = true;
            throw;
        }
    };
    const auto parseSecond = [&] {
        try {
            if (!failed && (!second.reserve(bytes - split, maxLines,
                                            linesOfPart(maxLines, bytes - split, bytes)) ||
                            !parseRange(read, split, bytes, second, nullptr, failed)))
                failed = true;
            else if (!failed)
                secondBits = second.entryBits();
            second.dropTable(); // only the first half's table is asked later
        } catch (...) {
            failed = true;
            throw;
        }
    };
    if (halves)
        OnTwoThreads(parseFirst, parseSecond);
    else
        parseFirst();
    if (failed)
        return std::nullopt;
    const std::uint32_t firstLines = first.lines();
    const std::size_t lines = std::size_t{firstLines} + second.lines();
    if (halves && lines + 1 > maxLines)
        return std::nullopt; // more lines than the survey found: the file changed

    if (halves)
        dropEntriesOfFirstHalf(first, second, secondBits);
    std::size_t entries = 0;
    for (const auto* bits : {&firstBits, &secondBits})
        for (const std::uint64_t word : *bits)
            entries += static_cast<std::size_t>(std::popcount(word));
    std::vector<LineId> fileOrder;
    fileOrder.reserve(entries);
    for (const auto& [bits, offset] : {std::pair{&firstBits, LineId{0}}, {&secondBits, firstLines}})
        for (std::size_t w = 0; w < bits->size(); ++w)
            for (std::uint64_t word = (*bits)[w]; word != 0; word &= word - 1)
                fileOrder.push_back(offset + static_cast<LineId>(w * 64 + std::countr_zero(word)));

    ParsedDataFile result;
    result.Titel = std::move(titel);
    result.Store = LineStore::empty();
    std::vector<std::shared_ptr<TextBlock>> blocks;
    for (auto block : {first.finish(0), second.finish(firstLines)})
        if (block)
            blocks.push_back(std::move(block));
    if (blocks.empty())
        return result;

    result.Sorted = SortedEntries(fileOrder, blocks);
    result.FileOrder = std::move(fileOrder);
    // The sort's memory is gone before the bits take theirs; each block's on its own core.
    if (blocks.size() == 2)
        OnTwoThreads([&] { B::markCaseBytes(*blocks[0]); }, [&] { B::markCaseBytes(*blocks[1]); });
    else
        B::markCaseBytes(*blocks[0]);

    auto store = std::make_shared<LineStore>();
    B::setBlocks(*store, {blocks.begin(), blocks.end()}, static_cast<std::uint32_t>(lines));
    result.Store = std::move(store);
    return result;
}

} // namespace

std::optional<ParsedDataFile> ParseDataFile(const ReadPiece& read, std::size_t bytes,
                                            std::size_t maxLines, bool utf8,
                                            const ParseOptions& options) {
    return utf8 ? parse<true>(read, bytes, maxLines, options)
                : parse<false>(read, bytes, maxLines, options);
}

std::optional<ParsedDataFile> ParseDataFileText(std::string_view text, bool utf8,
                                                const ParseOptions& options) {
    TTextSurvey survey;
    survey.Add(text);
    survey.Finish();
    const ReadPiece read = [text](std::size_t offset, char* to,
                                  std::size_t n) -> std::optional<std::size_t> {
        if (offset >= text.size())
            return 0;
        n = std::min(n, text.size() - offset);
        std::memcpy(to, text.data() + offset, n);
        return n;
    };
    return ParseDataFile(read, text.size(), survey.Lines(), utf8, options);
}

} // namespace Kelvaro
