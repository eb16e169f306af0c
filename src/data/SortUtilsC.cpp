#include "data/SortUtilsC.h"

#include <algorithm>

namespace Kelvaro {

void SortDatensatzDynArray(std::vector<TDatensatz>& A, int L, int R) {
    if (L >= R || L < 0 || R >= static_cast<int>(A.size()))
        return;
    // QString's operator< compares UTF-16 code units, the order the entries are kept in.
    std::sort(A.begin() + L, A.begin() + R + 1, [](const TDatensatz& a, const TDatensatz& b) {
        return a.TextCaseSensitive < b.TextCaseSensitive;
    });
}

} // namespace Kelvaro
