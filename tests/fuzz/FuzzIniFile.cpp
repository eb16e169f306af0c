// The ini file on any bytes: what it reads it writes back so that reading that again
// gives the same file and the same values; a value the program writes reads back as
// written, whatever the file's encoding.
#include "FuzzCheck.h"

#include "app/IniFile.h"

#include <cstddef>
#include <cstdint>

using namespace Kelvaro;

namespace {

// A value as the program writes it: one line, without NUL (no text file holds one) and
// without blanks at its ends (reading trims).
QString valueFrom(QStringView text) {
    QString value = text.left(40).toString();
    if (!value.isEmpty() && value.back().isHighSurrogate())
        value.chop(1); // the cut split a pair; the program never writes half a one
    for (const char16_t c : {u'\r', u'\n', u'\0'})
        value.replace(QChar(c), QChar(u'_'));
    while (!value.isEmpty() && value.front().unicode() <= 0x20)
        value.remove(0, 1);
    while (!value.isEmpty() && value.back().unicode() <= 0x20)
        value.chop(1);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TIniFile ini;
    if (!ini.LoadFromBytes(bytes))
        return 0;
    const QByteArray written = ini.ToBytes();
    TIniFile again;
    FUZZ_CHECK(again.LoadFromBytes(written));
    FUZZ_CHECK(again.ToBytes() == written);

    // A value made of the input's own text, in a known key and in a new section.
    const QString value = valueFrom(QString::fromUtf8(bytes));
    ini.WriteString(u"MainForm", u"FontName", value);
    ini.WriteString(u"Kelvaro Fuzz", u"Wert", value);
    TIniFile changed;
    FUZZ_CHECK(changed.LoadFromBytes(ini.ToBytes()));
    FUZZ_CHECK(changed.ReadString(u"Kelvaro Fuzz", u"Wert", QStringLiteral("-")) == value);
    FUZZ_CHECK(changed.ToBytes() == ini.ToBytes());
    return 0;
}
