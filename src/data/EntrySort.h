#pragma once

#include "data/LineStore.h"

#include <memory>
#include <string_view>
#include <vector>

// How the entries of a data file are ordered: by their texts as typed, compared as
// UTF-16 code units.
namespace Kelvaro {

// Ordinal comparison of two UTF-8 texts by their UTF-16 code units, as the entries are
// sorted (a character beyond U+FFFF sorts before one from U+E000 to U+FFFF).
int CompareUtf16Order(std::string_view a, std::string_view b);

// The entries (lines of the loaded blocks) sorted by text; a big list on two threads.
// The loaded blocks are those of a data file just read: one, or two when it was read in
// two halves. Throws std::bad_alloc when the memory for the sort could not be had.
std::vector<LineId> SortedEntries(const std::vector<LineId>& entries,
                                  const std::vector<std::shared_ptr<TextBlock>>& loadedBlocks);

} // namespace Kelvaro
