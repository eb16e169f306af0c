/*
 * Compares the last four characters with ".txt" after lowering A to Z, so "A.TXT" and a bare
 * ".txt" both pass.
 */
#include "platform/FolderListing.h"

namespace Kelvaro {

bool HasTxtExtension(QStringView AName) {
    static constexpr char16_t ext[] = u".txt";
    if (AName.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        char16_t c = AName[AName.size() - 4 + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != ext[i])
            return false;
    }
    return true;
}

} // namespace Kelvaro
