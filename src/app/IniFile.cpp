/*
 * Turns the bytes of an ini file into a list of parsed lines and back. Loading decodes the bytes,
 * remembers their encoding and cuts the text into lines. Reads and writes find their line through
 * findKey, which searches the list from the top each time, as no index is kept. Raw is what gets
 * saved; Section and Key are derived from it for lookups, so new lines have to pass through
 * parseLine. Saving joins the Raw texts and, where the bytes carry no mark, decodes them again the
 * way loading does, to prove that they read back unchanged.
 */
#include "app/IniFile.h"

#include "data/DatendateiC.h"
#include "platform/DurableFile.h"

namespace Kelvaro {
namespace {

// Control characters count as blanks too, tab included, but the no-break space U+00A0 does not.
bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Bytes that merely look like rich text ("{\rtf") are still a plain ini file here: read
// them the way a file without a mark is read.
std::optional<QString> decodePlain(const QByteArray& bytes, TextEncoding& encoding) {
    bool nonAscii = false;
    QString text;
    // Pure ASCII reads the same either way and is taken as Windows-1252. The bytes C3 A4 are valid
    // UTF-8 and give "ä"; a lone E4 is not, and gives "ä" as Windows-1252.
    if (IsValidUtf8(std::string_view(bytes.constData(), bytes.size()), &nonAscii) && nonAscii) {
        encoding = TextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        encoding = TextEncoding::Windows1252;
        text.reserve(bytes.size());
        for (const char b : bytes)
            text.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(b))));
    }
    if (text.contains(QChar(u'\0')))
        return std::nullopt;
    return text;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian) {
    QByteArray out;
    out.reserve(2 + 2 * text.size());
    const auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    };
    // The mark takes the same byte order as the text: FF FE for little endian, FE FF for big
    // endian.
    put(0xFEFF);
    for (const QChar c : text)
        put(c.unicode());
    return out;
}

} // namespace

std::optional<std::int32_t> ParseIniInteger(QStringView text) {
    QStringView t = trimmed(text);
    bool negative = false;
    // The sign stands before the prefix: "-$10" gives -16, while "$-10" fails because "-" is no
    // hexadecimal digit.
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        negative = t[0] == u'-';
        t = t.sliced(1);
    }
    bool hex = false;
    if (t.startsWith(u'$')) {
        hex = true;
        t = t.sliced(1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        hex = true;
        t = t.sliced(2);
    }
    // A sign or prefix without digits, such as "-" or "$", is no number.
    if (t.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : t) {
        const int digit = hex ? hexDigit(c) : (c >= u'0' && c <= u'9' ? c.unicode() - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    std::int64_t result;
    if (hex) {
        // Eight hexadecimal digits are the 32 bits of the value, the way colours are
        // written: $FF00000F is a (negative) system colour.
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    } else {
        result = static_cast<std::int64_t>(value);
    }
    // Negating in 64 bits lets "-2147483648" through, though 2147483648 alone is out of range.
    // "-$80000000" is refused: the digits already give -2147483648, and its negation no longer
    // fits.
    if (negative)
        result = -result;
    if (result < INT32_MIN || result > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(result);
}

TIniFile::TLine TIniFile::parseLine(const QString& raw) {
    TLine line;
    line.Raw = raw;
    const QStringView t = trimmed(raw);
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        // Text after "]" stays in Raw but is not part of the name. Without a "]" the line is
        // neither section nor key, so "[a=b" is merely kept.
        if (close > 0) {
            line.IsSection = true;
            line.Section = trimmed(t.sliced(1, close - 1)).toString();
        }
        return line;
    }
    if (t.startsWith(u';') || t.startsWith(u'#'))
        return line;
    // The first "=" splits the line, so a value may contain more of them; ReadString and
    // WriteString look for the same one. A line like "=5" has an empty name and does not count as
    // a key.
    const qsizetype eq = raw.indexOf(u'=');
    if (eq >= 0)
        line.Key = trimmed(QStringView(raw).left(eq)).toString();
    return line;
}

TIniFile::TLoadResult TIniFile::LoadFromFile(const QString& path) {
    // Emptied before the checks, so that a failed load leaves nothing of the previous file behind.
    FLines.clear();
    FEncoding = TextEncoding::Windows1252;
    if (!DurableFile::Exists(path))
        return TLoadResult::Missing;
    QByteArray bytes;
    if (!DurableFile::IsFile(path) || !DurableFile::ReadFile(path, bytes, MaxTextFileBytes))
        return TLoadResult::Unreadable;
    return LoadFromBytes(bytes) ? TLoadResult::Loaded : TLoadResult::Unreadable;
}

std::optional<QString> TIniFile::decode(const QByteArray& bytes, TextEncoding& encoding) {
    // An Rtf result is replaced by decodePlain with the plain encoding that it really used.
    encoding = DetectEncoding(bytes);
    return encoding == TextEncoding::Rtf ? decodePlain(bytes, encoding)
                                         : DecodeText(bytes, &encoding);
}

bool TIniFile::LoadFromBytes(const QByteArray& bytes) {
    FLines.clear();
    FEncoding = TextEncoding::Windows1252;
    TextEncoding encoding;
    const std::optional<QString> text = decode(bytes, encoding);
    if (!text)
        return false;
    // Taken over only after decoding succeeded; a failure leaves the Windows-1252 default.
    FEncoding = encoding;
    // Lines end with CR LF, LF or a lone CR; a last line without an end still counts.
    const QString& s = *text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\r' && s[i] != u'\n')
            continue;
        // The line end is not stored. "a\r\n\nb" gives the three lines "a", "" and "b", the CR LF
        // being skipped as one end.
        FLines.push_back(parseLine(s.mid(start, i - start)));
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text that ends with a line end leaves start at its size, so no extra empty line appears.
    if (start < s.size())
        FLines.push_back(parseLine(s.mid(start)));
    return true;
}

qsizetype TIniFile::findSection(QStringView section) const {
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].IsSection && sameName(FLines[i].Section, section))
            return static_cast<qsizetype>(i);
    return -1;
}

// The result is one past the section's last line and may equal the size of the list, so it must
// not be used as an index unchecked.
qsizetype TIniFile::sectionEnd(qsizetype header) const {
    auto i = static_cast<std::size_t>(header) + 1;
    while (i < FLines.size() && !FLines[i].IsSection)
        ++i;
    return static_cast<qsizetype>(i);
}

// Only the first section of that name is searched. With [A], [B] and a second [A] holding y,
// asking for y in A gives -1, and WriteString then adds y to the first [A]. Lines above the first
// section are never reached.
qsizetype TIniFile::findKey(QStringView section, QStringView key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (FLines[i].IsKey() && sameName(FLines[i].Key, key))
            return i;
    return -1;
}

bool TIniFile::KeyExists(QStringView section, QStringView key) const {
    return findKey(section, key) >= 0;
}

QString TIniFile::ReadString(QStringView section, QStringView key,
                             const QString& defaultValue) const {
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return defaultValue;
    const QString& raw = FLines[i].Raw;
    // IsKey guarantees an "=" in Raw. A key with nothing after it gives an empty string, not the
    // default.
    return trimmed(QStringView(raw).sliced(raw.indexOf(u'=') + 1)).toString();
}

std::int32_t TIniFile::ReadInteger(QStringView section, QStringView key,
                                   std::int32_t defaultValue) const {
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return defaultValue;
    const QString& raw = FLines[i].Raw;
    return ParseIniInteger(QStringView(raw).sliced(raw.indexOf(u'=') + 1)).value_or(defaultValue);
}

bool TIniFile::ReadBool(QStringView section, QStringView key, bool defaultValue) const {
    // The default travels as 1 or 0, so a text such as "yes", which is no number, gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(QStringView section, QStringView key, const QString& value) {
    if (const qsizetype i = findKey(section, key); i >= 0) {
        // The key keeps its spelling and the blanks around "=" as the user wrote them.
        QString& raw = FLines[i].Raw;
        qsizetype valueStart = raw.indexOf(u'=') + 1;
        while (valueStart < raw.size() && isBlank(raw[valueStart]))
            ++valueStart;
        // The part up to "=" is untouched, so the parsed Key still fits. "Size =  10" written with
        // 12 becomes "Size =  12".
        raw = raw.left(valueStart) + value;
        return;
    }
    const QString keyLine = key.toString() + u'=' + value;
    const qsizetype header = findSection(section);
    if (header >= 0) {
        // After the section's last line that is not blank, so that the blank line that
        // separates it from the next section stays where it is.
        qsizetype at = sectionEnd(header);
        // Stops right below the header, so a section of blank lines gets its key there. With the
        // header at 4, a key at 5, a blank at 6 and the next section at 7, the new line goes in at
        // 6.
        while (at > header + 1 && trimmed(FLines[at - 1].Raw).isEmpty())
            --at;
        FLines.insert(FLines.begin() + at, parseLine(keyLine));
        return;
    }
    // One blank line sets the new section apart, unless the file is empty or already ends with
    // one.
    if (!FLines.empty() && !trimmed(FLines.back().Raw).isEmpty())
        FLines.push_back(parseLine(QString()));
    FLines.push_back(parseLine(u'[' + section.toString() + u']'));
    FLines.push_back(parseLine(keyLine));
}

void TIniFile::WriteInteger(QStringView section, QStringView key, std::int32_t value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(QStringView section, QStringView key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray TIniFile::ToBytes() const {
    QString text;
    for (const TLine& line : FLines) {
        text += line.Raw;
        text += u"\r\n";
    }
    const auto withMark = [&text] { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); };
    QByteArray bytes;
    switch (FEncoding) {
    case TextEncoding::Utf8Bom:
        return withMark();
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Utf8:
        bytes = text.toUtf8();
        break;
    case TextEncoding::Windows1252:
    case TextEncoding::Rtf:
        // FEncoding stays as it was, so each save decides afresh whether the mark is needed.
        if (!FitsWindows1252(text))
            return withMark();
        bytes = EncodeWindows1252(text);
        break;
    }
    // Without a mark the bytes must read back as the same text: Windows-1252 that looks
    // like UTF-8 ("Ã¤") or like a mark, or UTF-8 that starts with U+FEFF, gets the mark.
    TextEncoding encoding;
    const std::optional<QString> back = decode(bytes, encoding);
    // A failed decode counts as a difference too.
    if (back && *back == text)
        return bytes;
    return withMark();
}

bool TIniFile::SaveToFile(const QString& path) const {
    // The view below points into this array without owning it, so the array must live until
    // ReplaceFile returns.
    const QByteArray bytes = ToBytes();
    return DurableFile::ReplaceFile(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace Kelvaro
