#pragma once

#include "data/LineStore.h"
#include "platform/BigBuffer.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Spellings taken as equal, as German name lists sort them: ä ö ü are ae oe ue (Ä Ö Ü
// are Ae Oe Ue), ß and ẞ are ss and SS, and every other letter with a diacritic is its
// base letter (é è ê are e, ç is c, å is a), by the letter's canonical Unicode
// decomposition. Letters without one (Æ, Ø, ł) stay as they are, and so does the case
// of every letter. A diacritic typed on its own after a letter (e followed by U+0301) is
// dropped as the precomposed letter's is, and a diaeresis typed on its own after a, o or
// u gives the same e as ä, ö, ü. Nothing else changes: the folded text of a text without
// such letters is the text itself.
namespace Kelvaro {

// The folded spelling of a text. Lone surrogates stay as they are.
QString FoldSpelling(QStringView text);

// The folded spelling of valid UTF-8 text, appended to out.
void AppendFoldedSpellingUtf8(std::string_view utf8, std::string& out);

// The same written to out, which has room for utf8.size() bytes: the folded spelling is
// never longer than the text. Returns the bytes written; *changed (when given) tells
// whether they differ from the text.
std::size_t WriteFoldedSpellingUtf8(std::string_view utf8, char* out, bool* changed = nullptr);

// The folded lower-case texts of one text block: slot by slot, each followed by '\n',
// as the block's lower-case texts are.
class TFoldedBlock {
public:
    std::string_view data() const { return FData; }
    // count() + 1 starts; the lower-case texts' own when every folded text is as long.
    const std::uint32_t* starts() const { return FStarts.size() ? FStarts.data() : FSourceStarts; }
    std::string_view text(std::uint32_t local) const {
        const std::uint32_t* s = starts();
        return FData.substr(s[local], s[local + 1] - s[local] - 1);
    }
    // Whether the block's bits of changed bytes (TextBlock::caseBits) tell the slot's
    // folded text as typed: its fold is as long as its lower-case text, so every
    // character's fold stands where the character stands, and no character the fold
    // changes was changed by the lower case. The folded text as typed then differs from
    // the folded lower-case text exactly at the bytes the bits mark, moved by the
    // difference of the two starts. False where the block has no such bits.
    bool CaseBitsTell(std::uint32_t local) const {
        return FTold.size() ? (FTold[local / 64] >> (local % 64) & 1) != 0 : FAllTold;
    }
    // Memory of its own: none where the fold changes nothing.
    std::size_t OwnBytes() const {
        return FText.capacity() + FStarts.size() * sizeof(std::uint32_t) +
               FTold.size() * sizeof(std::uint64_t);
    }

private:
    friend class TFoldedBlockBuilder;
    friend class TFoldedTexts;
    std::shared_ptr<const TextBlock> FSource;
    BigBuffer FText;
    BigArray<std::uint32_t> FStarts;
    BigArray<std::uint64_t> FTold; // one bit a slot, for CaseBitsTell
    bool FAllTold = false;         // without FTold: CaseBitsTell of every slot
    std::string_view FData;
    const std::uint32_t* FSourceStarts = nullptr;
};

// The folded lower-case texts of every block of one line store, for a search in the
// folded spelling. Made only while that search is wanted; immutable once made, so
// searches on other threads may read it.
class TFoldedTexts {
public:
    // Folds the blocks of store; those that previous (made for an older version of the
    // same texts) has folded already are shared, not folded again. A big block is folded
    // on two threads. Throws std::bad_alloc when the memory cannot be had.
    static std::shared_ptr<const TFoldedTexts> Build(std::shared_ptr<const LineStore> store,
                                                     const TFoldedTexts* previous = nullptr);

    bool IsFor(const LineStore& store) const { return FStore.get() == &store; }
    // The fold of the store's block i.
    const TFoldedBlock& Block(std::size_t i) const { return *FBlocks[i]; }
    std::size_t OwnBytes() const;

private:
    std::shared_ptr<const LineStore> FStore;
    std::vector<std::shared_ptr<const TFoldedBlock>> FBlocks;
};

} // namespace Kelvaro
