#include "data/SpellingFold.h"

#include "data/TextCodec.h"
#include "platform/TwoThreads.h"

#include <QChar>
#include <QList>

#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

namespace Kelvaro {
namespace {

// What a character of the Basic Multilingual Plane becomes, packed in 32 bits: up to
// three bytes of UTF-8 output (bits 0..23), their count (24..25), the kind (26..27) and
// two flags.
enum Kind : std::uint32_t {
    Keep = 0,      // stays as it is
    Map = 1,       // becomes the output bytes: a base letter, "ss", "ae", ...
    Mark = 2,      // a diacritic: dropped after a letter, kept elsewhere
    Diaeresis = 3, // U+0308: after a, o, u an e, after other letters dropped
};
constexpr std::uint32_t LenShift = 24, KindShift = 26;
constexpr std::uint32_t LetterFlag = 1u << 28;     // a letter (what it gives, for Map)
constexpr std::uint32_t UmlautBaseFlag = 1u << 29; // the output ends in a, o, u, A, O or U

bool isUmlautBase(char32_t c) {
    return c == 'a' || c == 'o' || c == 'u' || c == 'A' || c == 'O' || c == 'U';
}

bool isAsciiLetter(unsigned char c) {
    return static_cast<unsigned>((c | 0x20) - 'a') < 26u;
}

// The diacritics: the non-spacing marks of the blocks of combining diacritical marks.
// Marks of other scripts (vowel signs, kana voicing, Hebrew points) are letters' parts
// there, not accents, and stay.
bool isDiacritic(char32_t c) {
    const bool inBlock = (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
                         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
                         (c >= 0xFE20 && c <= 0xFE2F);
    return inBlock && QChar::category(c) == QChar::Mark_NonSpacing;
}

void appendFullDecomposition(char32_t c, std::u32string& out) {
    if (QChar::decompositionTag(c) != QChar::Canonical) {
        out.push_back(c);
        return;
    }
    const QString d = QChar::decomposition(c);
    for (const char32_t part : d.toUcs4())
        appendFullDecomposition(part, out);
}

std::uint32_t entryFor(char32_t c) {
    const auto packed = [](Kind kind, std::string_view bytes, bool letter) {
        std::uint32_t e = static_cast<std::uint32_t>(kind) << KindShift |
                          static_cast<std::uint32_t>(bytes.size()) << LenShift;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            e |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        if (letter)
            e |= LetterFlag;
        if (!bytes.empty() && isUmlautBase(static_cast<unsigned char>(bytes.back())))
            e |= UmlautBaseFlag;
        return e;
    };
    char own[4];
    const std::size_t ownLen = EncodeUtf8(c, own);
    if (isDiacritic(c)) {
        // A mark that stands for several (U+0344: diaeresis and acute) counts as them.
        std::u32string d;
        appendFullDecomposition(c, d);
        const bool diaeresis = d.find(U'\u0308') != std::u32string::npos;
        return packed(diaeresis ? Diaeresis : Mark, {own, ownLen}, false);
    }
    if (c == 0xDF) // ß
        return packed(Map, "ss", true);
    if (c == 0x1E9E) // ẞ
        return packed(Map, "SS", true);
    const bool letter = QChar::isLetter(c);
    if (!letter || QChar::decompositionTag(c) != QChar::Canonical)
        return packed(Keep, {}, letter);
    // A letter with a canonical decomposition: the base letter, when the rest are
    // diacritics (Hangul syllables, kana with voicing marks and the like stay whole).
    std::u32string d;
    appendFullDecomposition(c, d);
    if (!QChar::isLetter(d[0]))
        return packed(Keep, {}, true);
    bool diaeresis = false;
    for (std::size_t i = 1; i < d.size(); ++i) {
        if (!isDiacritic(d[i]))
            return packed(Keep, {}, true);
        diaeresis = diaeresis || d[i] == 0x308;
    }
    char out[8];
    std::size_t n = EncodeUtf8(d[0], out);
    if (diaeresis && isUmlautBase(d[0]))
        out[n++] = 'e';
    // Never longer than the letter: a folded text then fits where its text was.
    if (n > ownLen)
        return packed(Keep, {}, true);
    return packed(Map, {out, n}, true);
}

struct FoldTable {
    std::array<std::uint32_t, 0x10000> entries;
    FoldTable() {
        for (char32_t c = 0; c < 0x10000; ++c)
            entries[c] = entryFor(c);
    }
};

// Made once, from the Unicode data of the Qt library, on first use; never changed.
const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

// What the fold remembers of the characters before: whether the last one that was not a
// diacritic is a letter, and whether it is a, o or u with only diacritics since.
struct FoldState {
    bool letter = false;
    bool umlautBase = false;
    bool changed = false;
    // With bits (one for each byte from origin on): whether a character the fold changes
    // has a marked byte.
    const std::uint64_t* bits = nullptr;
    const unsigned char* origin = nullptr;
    bool changedMarked = false;
};

bool anyBitSet(const std::uint64_t* bits, std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n; ++i)
        if (bits[i / 64] >> (i % 64) & 1)
            return true;
    return false;
}

std::size_t foldUtf8(const unsigned char* p, const unsigned char* end, char* out, FoldState& st) {
    const std::uint32_t* table = foldTable().entries.data();
    char* o = out;
    while (p < end) {
        // Runs of ASCII eight bytes at a time: they stay as they are.
        if (end - p >= 8) {
            const unsigned char* const runStart = p;
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull)
                    break;
                std::memcpy(o, p, 8);
                p += 8, o += 8;
            }
            if (p != runStart) {
                st.letter = isAsciiLetter(p[-1]);
                st.umlautBase = isUmlautBase(p[-1]);
            }
            if (p >= end)
                break;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            st.letter = isAsciiLetter(c);
            st.umlautBase = isUmlautBase(c);
            ++p;
            continue;
        }
        const unsigned char* const start = p;
        const char32_t ch = DecodeUtf8(p);
        const auto n = static_cast<std::size_t>(p - start);
        if (ch >= 0x10000) {
            std::memcpy(o, start, n);
            o += n;
            st.letter = QChar::isLetter(ch);
            st.umlautBase = false;
            continue;
        }
        const std::uint32_t e = table[ch];
        switch (static_cast<Kind>(e >> KindShift & 3)) {
        case Keep:
            std::memcpy(o, start, n);
            o += n;
            st.letter = e & LetterFlag;
            st.umlautBase = false;
            break;
        case Map: {
            const std::size_t len = e >> LenShift & 3;
            for (std::size_t i = 0; i < len; ++i)
                *o++ = static_cast<char>(e >> (8 * i) & 0xFF);
            st.letter = true;
            st.umlautBase = e & UmlautBaseFlag;
            st.changed = true;
            if (st.bits && anyBitSet(st.bits, static_cast<std::size_t>(start - st.origin), n))
                st.changedMarked = true;
            break;
        }
        case Mark:
        case Diaeresis:
            if (st.letter) {
                if ((e >> KindShift & 3) == Diaeresis && st.umlautBase) {
                    *o++ = 'e';
                    st.umlautBase = false;
                }
                st.changed = true;
            } else {
                std::memcpy(o, start, n);
                o += n;
                st.umlautBase = false;
            }
            break;
        }
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

std::size_t WriteFoldedSpellingUtf8(std::string_view utf8, char* out, bool* changed) {
    FoldState st;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = foldUtf8(p, p + utf8.size(), out, st);
    if (changed)
        *changed = st.changed;
    return n;
}

void AppendFoldedSpellingUtf8(std::string_view utf8, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + utf8.size());
    out.resize(at + WriteFoldedSpellingUtf8(utf8, out.data() + at));
}

QString FoldSpelling(QStringView text) {
    QString out;
    out.reserve(text.size());
    FoldState st;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out += QChar(u);
            st.letter = isAsciiLetter(static_cast<unsigned char>(u));
            st.umlautBase = isUmlautBase(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t ch = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            out += text.mid(i, 2);
            ++i;
            st.letter = QChar::isLetter(ch);
            st.umlautBase = false;
            continue;
        }
        // The same steps as on UTF-8, on one character (a lone surrogate stays).
        char in[4];
        const std::size_t inLen = EncodeUtf8(u, in);
        char folded[4];
        const auto* p = reinterpret_cast<const unsigned char*>(in);
        const std::size_t n = foldUtf8(p, p + inLen, folded, st);
        if (n == inLen && std::memcmp(in, folded, n) == 0)
            out += QChar(u);
        else
            out += QString::fromUtf8(folded, static_cast<qsizetype>(n));
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// TFoldedTexts

namespace {

// Blocks from this size on are folded in two halves at once.
constexpr std::size_t TwoThreadsFrom = std::size_t{4} << 20;

} // namespace

class TFoldedBlockBuilder {
public:
    static std::shared_ptr<const TFoldedBlock> fold(std::shared_ptr<const TextBlock> block) {
        auto f = std::make_shared<TFoldedBlock>();
        const std::string_view ic = block->icData();
        const std::uint32_t* icStarts = block->icStarts();
        const std::uint32_t n = block->count();
        BigBuffer text(ic.size());
        BigArray<std::uint32_t> starts(std::size_t{n} + 1);
        if (!text.valid() || !starts.valid())
            throw std::bad_alloc();
        // Where the block has bits of changed bytes: which slots' folds they tell.
        const std::uint64_t* caseBits = block->caseBits();
        BigArray<std::uint64_t> told(caseBits ? (std::size_t{n} + 63) / 64 : 0);
        if (!told.valid())
            throw std::bad_alloc();
        // Folds the slots [first, end) to the text from byte at on; each folded text is
        // at most as long as its lower-case text. first is a multiple of 64: each thread
        // writes whole words of told.
        const auto foldRange = [&](std::uint32_t first, std::uint32_t end, std::size_t at,
                                   bool& changed) {
            char* const base = text.data();
            char* o = base + at;
            std::uint64_t word = 0;
            for (std::uint32_t s = first; s < end; ++s) {
                starts[s] = static_cast<std::uint32_t>(o - base);
                const auto* p = reinterpret_cast<const unsigned char*>(ic.data() + icStarts[s]);
                const std::size_t len = icStarts[s + 1] - icStarts[s] - 1;
                FoldState st;
                st.bits = caseBits;
                st.origin = reinterpret_cast<const unsigned char*>(ic.data());
                const std::size_t folded = foldUtf8(p, p + len, o, st);
                o += folded;
                *o++ = '\n';
                changed = changed || st.changed;
                if (caseBits) {
                    if (folded == len && !st.changedMarked)
                        word |= std::uint64_t{1} << (s % 64);
                    if (s % 64 == 63 || s + 1 == end) {
                        told[s / 64] = word;
                        word = 0;
                    }
                }
            }
            return static_cast<std::size_t>(o - base);
        };
        bool changed = false;
        std::size_t total = 0;
        if (ic.size() >= TwoThreadsFrom && n >= 128) {
            // The second half is written where its lower-case texts begin, so the two
            // never meet, and moved down to the first half's end afterwards if need be.
            const std::uint32_t middle = n / 2 / 64 * 64;
            std::size_t endFirst = 0, endSecond = 0;
            bool changedFirst = false, changedSecond = false;
            OnTwoThreads(
                [&] { endFirst = foldRange(0, middle, 0, changedFirst); },
                [&] { endSecond = foldRange(middle, n, icStarts[middle], changedSecond); });
            const std::size_t gap = icStarts[middle] - endFirst;
            if (gap > 0) {
                std::memmove(text.data() + endFirst, text.data() + icStarts[middle],
                             endSecond - icStarts[middle]);
                for (std::uint32_t s = middle; s < n; ++s)
                    starts[s] -= static_cast<std::uint32_t>(gap);
            }
            total = endSecond - gap;
            changed = changedFirst || changedSecond;
        } else {
            total = foldRange(0, n, 0, changed);
        }
        starts[n] = static_cast<std::uint32_t>(total);
        f->FSource = std::move(block);
        f->FSourceStarts = icStarts;
        if (!changed) {
            f->FData = ic; // the lower-case texts are their own fold
            f->FAllTold = caseBits != nullptr;
            return f;
        }
        f->FTold = std::move(told);
        text.shrink(total);
        f->FText = std::move(text);
        f->FData = std::string_view(f->FText.data(), total);
        if (total != ic.size() ||
            std::memcmp(starts.data(), icStarts, (std::size_t{n} + 1) * sizeof(std::uint32_t)))
            f->FStarts = std::move(starts);
        return f;
    }
};

std::shared_ptr<const TFoldedTexts> TFoldedTexts::Build(std::shared_ptr<const LineStore> store,
                                                        const TFoldedTexts* previous) {
    std::unordered_map<const TextBlock*, std::shared_ptr<const TFoldedBlock>> known;
    if (previous)
        for (const auto& f : previous->FBlocks)
            known.emplace(f->FSource.get(), f);
    auto result = std::make_shared<TFoldedTexts>();
    for (const auto& block : store->blocks()) {
        const auto it = known.find(block.get());
        result->FBlocks.push_back(it != known.end() ? it->second
                                                    : TFoldedBlockBuilder::fold(block));
    }
    result->FStore = std::move(store);
    return result;
}

std::size_t TFoldedTexts::OwnBytes() const {
    std::size_t bytes = 0;
    for (const auto& f : FBlocks)
        bytes += f->OwnBytes();
    return bytes;
}

} // namespace Kelvaro
