#include "data/TextCodec.h"

#include "data/FastFind.h"
#include "data/RtfReader.h"

#include <QChar>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace Kelvaro {
namespace {

constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool hasNul(QStringView text) {
    return text.contains(QChar(u'\0'));
}

} // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return Cp1252High[byte - 0x80];
    return byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (std::size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

namespace {

// Bytes in a UTF-8 sequence with this first byte; 1 for one that starts none.
std::size_t sequenceLength(unsigned char c) {
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

} // namespace

void TTextSurvey::Add(std::string_view piece) {
    if (piece.empty())
        return;
    if (FEmpty)
        FStartsWithLf = piece.front() == '\n';
    FEmpty = false;
    FNul = FNul || std::memchr(piece.data(), '\0', piece.size()) != nullptr;
    // Line breaks: every LF, and every CR that is not followed by an LF.
    if (FPendingCr && piece.front() != '\n')
        ++FLines;
    FLines += CountBytes(piece, '\n');
    for (const char *q = piece.data(), *end = q + piece.size();
         (q = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(end - q))));) {
        ++q;
        if (q < end && *q != '\n')
            ++FLines;
    }
    FPendingCr = piece.back() == '\r';
    if (!FValid)
        return;
    // A sequence cut by the previous piece's end is completed from this one first.
    if (!FCarry.empty()) {
        const std::size_t need = sequenceLength(static_cast<unsigned char>(FCarry[0]));
        const std::size_t take = std::min(need - FCarry.size(), piece.size());
        FCarry.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (FCarry.size() < need)
            return;
        bool nonAscii = false;
        FValid = IsValidUtf8(FCarry, &nonAscii);
        FNonAscii = FNonAscii || nonAscii;
        FCarry.clear();
        if (!FValid)
            return;
    }
    // A sequence at the end that this piece does not complete waits for the next.
    std::size_t whole = piece.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, piece.size()); ++back) {
        const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        if (c >= 0xC0 && sequenceLength(c) > back)
            whole = piece.size() - back;
        break;
    }
    bool nonAscii = false;
    FValid = IsValidUtf8(piece.substr(0, whole), &nonAscii);
    FNonAscii = FNonAscii || nonAscii;
    FCarry.assign(piece.substr(whole));
}

void TTextSurvey::Join(const TTextSurvey& next) {
    if (next.FEmpty)
        return;
    FNul = FNul || next.FNul;
    // Both count their first line; a CR at the end of these bytes breaks a line unless an
    // LF follows it.
    FLines += next.FLines - 1;
    if (FPendingCr && !next.FStartsWithLf)
        ++FLines;
    FPendingCr = next.FPendingCr;
    // A sequence cut by the end of these bytes is never completed: the next ones begin
    // with a character of their own.
    FValid = FValid && FCarry.empty() && next.FValid;
    FNonAscii = FNonAscii || next.FNonAscii;
    FCarry = next.FCarry;
    if (FEmpty)
        FStartsWithLf = next.FStartsWithLf;
    FEmpty = false;
}

void TTextSurvey::Finish() {
    if (!FCarry.empty())
        FValid = false; // the file ends inside a sequence
    FCarry.clear();
    if (FPendingCr)
        ++FLines;
    FPendingCr = false;
}

std::optional<TextEncoding> EncodingByMark(QByteArrayView bytes) {
    const auto b = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    if (b(0) == 0x7B && b(1) == 0x5C && b(2) == 0x72)
        return TextEncoding::Rtf;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return TextEncoding::Utf8Bom;
    if (b(0) == 0xFF && b(1) == 0xFE)
        return TextEncoding::Utf16LE;
    if (b(0) == 0xFE && b(1) == 0xFF)
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

TextEncoding DetectEncoding(QByteArrayView bytes) {
    if (const std::optional<TextEncoding> marked = EncodingByMark(bytes))
        return *marked;
    bool nonAscii = false;
    if (IsValidUtf8(std::string_view(bytes.data(), bytes.size()), &nonAscii) && nonAscii)
        return TextEncoding::Utf8;
    return TextEncoding::Windows1252;
}

std::optional<QString> DecodeText(QByteArrayView bytes, TextEncoding* encoding) {
    const TextEncoding enc = DetectEncoding(bytes);
    if (encoding)
        *encoding = enc;
    QString text;
    switch (enc) {
    case TextEncoding::Rtf:
        text = RtfToPlainText(bytes);
        break;
    case TextEncoding::Utf8Bom:
        bytes = bytes.sliced(3);
        [[fallthrough]];
    case TextEncoding::Utf8:
        text = QString::fromUtf8(bytes);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        QStringDecoder decoder(enc == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes.sliced(2));
        // Qt lets half a surrogate pair through; it is as broken as half a code unit.
        if (decoder.hasError() || !text.isValidUtf16())
            return std::nullopt;
        break;
    }
    case TextEncoding::Windows1252: {
        text.resize(bytes.size());
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = Cp1252ToUnicode(static_cast<unsigned char>(bytes[i]));
        break;
    }
    }
    if (hasNul(text))
        return std::nullopt;
    return text;
}

std::size_t WriteLowerCaseUtf8(char32_t ch, char* out) {
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        return 1;
    }
    // The one unconditional special case of the full lower-case mapping: capital I with
    // dot above becomes i followed by a combining dot above.
    if (ch == 0x130) {
        out[0] = 'i';
        return 1 + EncodeUtf8(0x307, out + 1);
    }
    return EncodeUtf8(QChar::toLower(ch), out);
}

void AppendLowerCaseUtf8(std::string_view utf8, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    char buf[8];
    while (p < end) {
        const char32_t ch = DecodeUtf8(p);
        out.append(buf, WriteLowerCaseUtf8(ch, buf));
    }
}

bool FitsWindows1252(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (!UnicodeToCp1252(u))
            return false;
    }
    return true;
}

bool FitsWindows1252Utf8(std::string_view utf8, bool* hasNonAscii) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    bool nonAscii = false;
    while (p < end) {
        p = SkipAsciiWords(p, end);
        if (p >= end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        if (!UnicodeToCp1252(DecodeUtf8(p)))
            return false;
    }
    if (hasNonAscii)
        *hasNonAscii = nonAscii;
    return true;
}

QByteArray EncodeWindows1252(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(UnicodeToCp1252(text[i].unicode()).value_or('?'));
    return out;
}

void AppendWindows1252(std::string_view utf8, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        out.push_back(static_cast<char>(UnicodeToCp1252(DecodeUtf8(p)).value_or('?')));
    }
}

QByteArray EncodeTextFile(QStringView text) {
    if (FitsWindows1252(text)) {
        QByteArray bytes = EncodeWindows1252(text);
        // The reader itself decides: anything it would read differently is not written
        // this way.
        const std::optional<QString> back = DecodeText(bytes);
        if (back && *back == text)
            return bytes;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TWindows1252Check::AddLine(std::string_view utf8) {
    if (!FFits)
        return;
    const bool first = std::exchange(FFirst, false);
    bool nonAscii = false;
    if (!FitsWindows1252Utf8(utf8, &nonAscii)) {
        FFits = false;
        return;
    }
    // Only the Windows-1252 bytes of lines beyond ASCII can look like anything else; once
    // one line is no UTF-8 the whole file is none.
    if (!nonAscii && !first)
        return;
    if (nonAscii && !FAllUtf8 && !first)
        return;
    FScratch.clear();
    AppendWindows1252(utf8, FScratch);
    if (first) {
        // The title's bytes are the file's first bytes; a short title lets the line
        // break after it into the mark test.
        std::string start = FScratch.substr(0, 3) + "\r\n";
        FMarkFree = !EncodingByMark(QByteArrayView(start.data(), qsizetype(start.size())));
    }
    if (nonAscii) {
        FNonAscii = true;
        FAllUtf8 = FAllUtf8 && IsValidUtf8(FScratch);
    }
}

} // namespace Kelvaro
