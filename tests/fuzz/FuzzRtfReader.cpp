// The RTF reader on any bytes: its text is valid UTF-16, holds no control character but
// tab and line feed (no DEL, no C1, no line or paragraph separator), and is never longer
// than the input (every character costs at least one byte).
#include "FuzzCheck.h"

#include "data/RtfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Kelvaro::RtfToPlainText(rtf);
    FUZZ_CHECK(text.isValidUtf16());
    FUZZ_CHECK(text.size() <= rtf.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        FUZZ_CHECK(u == u'\t' || u == u'\n' || (u >= 0x20 && !(u >= 0x7F && u <= 0x9F)));
        FUZZ_CHECK(u != 0x2028 && u != 0x2029);
    }
    return 0;
}
