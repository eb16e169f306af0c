/*
 * Builds sort keys with one ICU collator, opened and configured in the constructor and reused by
 * each Append. Append writes the key into a scratch buffer and copies it to the caller's vector,
 * so an instance changes while it works.
 */
#include "ui/CollationKeys.h"

#include <QByteArray>

#include <unicode/ucol.h>

#include <utility>

namespace Kelvaro {

namespace {

// Closes an ICU collator.
struct TCollatorClose {
    void operator()(UCollator* ACollator) const { ucol_close(ACollator); }
};

} // namespace

struct TCollationKeys::TState {
    std::unique_ptr<UCollator, TCollatorClose> Collator;
    std::vector<std::uint8_t> Scratch = std::vector<std::uint8_t>(1024);
};

TCollationKeys::TCollationKeys(const QLocale& ALocale) : FState(std::make_unique<TState>()) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU separates the parts of a locale name with underscores: "de-AT" becomes "de_AT".
    const QByteArray name = ALocale.bcp47Name().replace(u'-', u'_').toLatin1();
    FState->Collator.reset(ucol_open(name.constData(), &status));
    if (U_FAILURE(status)) {
        FState->Collator.reset(); // every key empty, as QCollator makes them then
        return;
    }
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_SECONDARY}, // letter case ignored
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto& [attribute, value] : attributes) {
        // ICU functions do nothing when the status they are given already holds an error, so one
        // refused attribute must not carry over to the next.
        status = U_ZERO_ERROR;
        ucol_setAttribute(FState->Collator.get(), attribute, value, &status);
    }
}

TCollationKeys::~TCollationKeys() = default;

void TCollationKeys::Append(QStringView AText, std::vector<char>& AKeys) {
    if (!FState->Collator)
        return;
    auto& scratch = FState->Scratch;
    const auto keyOf = [&] {
        return ucol_getSortKey(FState->Collator.get(), AText.utf16(),
                               static_cast<std::int32_t>(AText.size()), scratch.data(),
                               static_cast<std::int32_t>(scratch.size()));
    };
    std::int32_t size = keyOf();
    // ucol_getSortKey returns the full length, zero byte included, even when the buffer is too
    // small. A key of 1500 bytes grows the buffer from 1024 to 1500, is made again, and adds 1499
    // bytes to AKeys. The larger buffer stays for later texts.
    if (size > static_cast<std::int32_t>(scratch.size())) {
        scratch.resize(static_cast<std::size_t>(size));
        size = keyOf();
    }
    if (size > 0) // without its zero byte
        AKeys.insert(AKeys.end(), scratch.begin(), scratch.begin() + size - 1);
}

} // namespace Kelvaro
