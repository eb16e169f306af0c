#pragma once

#include "data/DatenHelperC.h"

#include <vector>

namespace Kelvaro {

// Sorts the elements L..R of an entry array ascending by TextCaseSensitive, comparing
// UTF-16 code units (ordinal, case-sensitive).
void SortDatensatzDynArray(std::vector<TDatensatz>& A, int L, int R);

} // namespace Kelvaro
