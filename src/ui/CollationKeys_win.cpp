/*
 * Builds sort keys with LCMapStringEx, using a locale name fixed at construction and a scratch
 * buffer that later calls reuse. The constructor does not ask Windows about the name; a name it
 * rejects shows only in Append, which then adds nothing.
 */
#include "ui/CollationKeys.h"

#include <QString>

#include <windows.h>

#include <string>

namespace Kelvaro {

struct TCollationKeys::TState {
    std::wstring LocaleName; // empty: the locale has no collation
    std::vector<char> Scratch = std::vector<char>(1024);
};

TCollationKeys::TCollationKeys(const QLocale& ALocale) : FState(std::make_unique<TState>()) {
    FState->LocaleName = ALocale.bcp47Name().toStdWString();
}

TCollationKeys::~TCollationKeys() = default;

void TCollationKeys::Append(QStringView AText, std::vector<char>& AKeys) {
    // LCMapStringEx refuses a source length of zero, so an empty text gets an empty key.
    if (FState->LocaleName.empty() || AText.isEmpty())
        return;
    // The flags QCollator passes for a case-insensitive comparison.
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    auto& scratch = FState->Scratch;
    const auto keyOf = [&] {
        // For sort keys the destination length counts bytes, not wide characters, so the size of
        // the char vector fits as it is.
        return ::LCMapStringEx(
            FState->LocaleName.c_str(), flags, reinterpret_cast<LPCWSTR>(AText.utf16()),
            static_cast<int>(AText.size()), reinterpret_cast<LPWSTR>(scratch.data()),
            static_cast<int>(scratch.size()), nullptr, nullptr, 0);
    };
    int size = keyOf();
    // Too small a buffer yields 0 instead of the needed size, so a second call with no buffer asks
    // for it before the key is made again. Other failures leave size at 0 and AKeys untouched.
    if (size == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        size = ::LCMapStringEx(FState->LocaleName.c_str(), flags,
                               reinterpret_cast<LPCWSTR>(AText.utf16()),
                               static_cast<int>(AText.size()), nullptr, 0, nullptr, nullptr, 0);
        if (size <= 0)
            return;
        scratch.resize(static_cast<std::size_t>(size));
        size = keyOf();
    }
    if (size > 0) // the key's bytes end with a zero byte, left out here
        AKeys.insert(AKeys.end(), scratch.begin(), scratch.begin() + size - 1);
}

} // namespace Kelvaro
