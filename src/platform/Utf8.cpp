/*
 * Checks UTF-8 in one pass, skipping ASCII in blocks and decoding the longer sequences to test
 * their range.
 */
#include "platform/Utf8.h"

namespace Kelvaro {

bool IsValidUtf8(std::string_view bytes, bool* hasNonAscii) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    bool nonAscii = false;
    while (p < end) {
        p = SkipAsciiWords(p, end);
        if (p >= end)
            break;
        const unsigned char c = *p;
        // SkipAsciiWords also stops when fewer than eight bytes are left, so ASCII near the end is
        // taken singly.
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        // Two bytes, U+0080..U+07FF: umlauts, accents, ß.
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        int len;
        char32_t min;
        char32_t ch;
        // Reached for a two-byte lead only when the shortcut above failed, so the checks below
        // refuse it.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, min = 0x80, ch = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, min = 0x800, ch = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, min = 0x10000, ch = c & 0x07;
        } else {
            return false;
        }
        if (end - p < len)
            return false;
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            ch = (ch << 6) | (p[i] & 0x3F);
        }
        // The length alone proves too little: E0 80 80 decodes to 0, below the minimum 0x800, and
        // ED A0 80 to the surrogate 0xD800.
        if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            return false;
        p += len;
    }
    // Written only on success; after a false return the caller's flag is unchanged.
    if (hasNonAscii)
        *hasNonAscii = nonAscii;
    return true;
}

} // namespace Kelvaro
