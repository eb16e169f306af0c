#include "data/TextCodec.h"
#include "data/DatendateiC.h"
#include "data/FastFind.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

QByteArray utf16(const QString& s, bool littleEndian) {
    QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

TEST(TextCodec, EveryEncodingIsReadByItsMarkOrContent) {
    const QString text = QString::fromUtf8("Grüße\r\nStraße 1\r\n€ 5\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"Windows-1252",
         QByteArray("Gr\xFC\xDF"
                    "e\r\nStra\xDF"
                    "e 1\r\n\x80 5\r\n"),
         TextEncoding::Windows1252},
        {"UTF-8 without mark", text.toUtf8(), TextEncoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8Bom},
        {"UTF-16 LE", utf16(text, true), TextEncoding::Utf16LE},
        {"UTF-16 BE", utf16(text, false), TextEncoding::Utf16BE},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TextEncoding enc;
        const auto decoded = DecodeText(c.bytes, &enc);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(*decoded, text) << c.name;
        EXPECT_EQ(enc, c.encoding) << c.name;
        QString loaded;
        ASSERT_TRUE(LoadTextFile(dir.write("f.txt", c.bytes), loaded)) << c.name;
        EXPECT_EQ(loaded, text) << c.name;
    }
}

TEST(TextCodec, PlainAsciiAndBrokenUtf8AreWindows1252) {
    EXPECT_EQ(DetectEncoding("abc\r\n"), TextEncoding::Windows1252);
    // A lone "ü" byte is not UTF-8; neither are overlong forms or encoded surrogates.
    for (const char* bytes :
         {"M\xFCller", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ab\xC3"})
        EXPECT_EQ(DetectEncoding(bytes), TextEncoding::Windows1252) << bytes;
    EXPECT_EQ(DetectEncoding("{\\rtf1 x}"), TextEncoding::Rtf);
}

// Half a surrogate pair is no character: such a UTF-16 file is as broken as one with an
// odd length, and a save must not replace what it held.
TEST(TextCodec, Utf16WithALoneSurrogateIsUnreadable) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"lone low, LE", QByteArray("\xFF\xFE"
                                    "a\0\xB4\xDF"
                                    "b\0",
                                    8)},
        {"lone high at the end, LE", QByteArray("\xFF\xFE"
                                                "a\0\x3D\xD8",
                                                6)},
        {"high without low, BE", QByteArray("\xFE\xFF\xD8\x3D\0a", 6)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeText(c.bytes)) << c.name;
    // A whole pair is one character.
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6)),
              QString::fromUcs4(U"\U0001F600"));
}

TEST(TextCodec, TextWithNulIsUnreadable) {
    // A UTF-16 file without a mark is full of NULs: reading it as Windows-1252 and
    // saving would cut off the file, so it must not be read at all.
    EXPECT_FALSE(DecodeText(QByteArray("a\0b", 3)));
    EXPECT_FALSE(DecodeText(utf16(QString("a") + QChar(0) + "b", true)));
    EXPECT_FALSE(DecodeText(QByteArray("\xFF\xFE"
                                       "a",
                                       3))); // odd UTF-16 length
}

TEST(TextCodec, Windows1252RoundTripsEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
        ASSERT_EQ(UnicodeToCp1252(u), static_cast<unsigned char>(b)) << b;
    }
    EXPECT_EQ(Cp1252ToUnicode(0x80), u'€');
    EXPECT_FALSE(UnicodeToCp1252(U'ł'));
    EXPECT_TRUE(FitsWindows1252(QString::fromUtf8("Grüße €")));
    EXPECT_FALSE(FitsWindows1252(QString::fromUtf8("Łódź")));
}

TEST(TextCodec, LowerCaseMatchesQtForEveryCodePoint) {
    // The load path lowers UTF-8 itself; it must agree with QString::toLower everywhere.
    for (char32_t ch = 1; ch < 0x110000; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        const QString s = QString::fromUcs4(&ch, 1);
        std::string lower;
        const QByteArray utf8 = s.toUtf8();
        AppendLowerCaseUtf8(std::string_view(utf8.data(), utf8.size()), lower);
        ASSERT_EQ(QString::fromStdString(lower), s.toLower()) << std::hex << unsigned(ch);
    }
}

TEST(FastFind, AgreesWithPlainSearch) {
    QRandomGenerator rng(7);
    const std::string alphabet = "abcAB\n\xC3\xBC";
    for (int round = 0; round < 3000; ++round) {
        std::string hay, needle;
        // Texts of some blocks of 64 bytes; in every third round a needle taken from the
        // text, of up to 80 bytes.
        const int n = rng.bounded(0, 700), m = rng.bounded(1, 6);
        for (int i = 0; i < n; ++i)
            hay += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
        for (int i = 0; i < m; ++i)
            needle += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
        if (round % 3 == 0 && n > 80) {
            const int length = rng.bounded(1, 81);
            needle = hay.substr(static_cast<std::size_t>(rng.bounded(0, n - length)),
                                static_cast<std::size_t>(length));
        }
        ASSERT_EQ(FindBytes(hay, needle), std::string_view(hay).find(needle))
            << hay << "|" << needle;

        // Every place, overlapping ones too, gathered through outputs of a few places.
        const std::size_t from = static_cast<std::size_t>(rng.bounded(0, n + 2));
        std::vector<std::uint32_t> expected, all;
        for (std::size_t at = std::string_view(hay).find(needle, from); at != std::string::npos;
             at = std::string_view(hay).find(needle, at + 1))
            expected.push_back(static_cast<std::uint32_t>(at));
        std::vector<std::uint32_t> out(static_cast<std::size_t>(rng.bounded(1, 5)));
        for (std::size_t at = from; at < hay.size();) {
            const std::size_t count = FindAllBytes(hay, needle, at, out, &at);
            all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
        }
        ASSERT_EQ(all, expected) << hay << "|" << needle << "|" << from;
    }
}

TEST(FastFind, CountBytesAgreesWithPlainCount) {
    // Lengths around the block sizes of the wide count, texts that are the byte throughout
    // (its counters near overflow) and random ones, each from every start within 16 bytes.
    QRandomGenerator rng(5);
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 4079u, 4080u, 4081u, 8161u, 70000u}) {
        for (const bool all : {true, false}) {
            std::string text(n + 16, '\n');
            if (!all)
                for (char& c : text)
                    c = "\n\r\xC3\xA4x"[rng.bounded(5)];
            for (std::size_t start = 0; start < 16; ++start) {
                const std::string_view piece = std::string_view(text).substr(start, n);
                ASSERT_EQ(CountBytes(piece, '\n'),
                          static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')))
                    << n << " " << all << " " << start;
            }
        }
    }
}

TEST(FastFind, ChangedBytesAreMarkedWhereCharactersStandAlike) {
    // Characters of one and two bytes; a text and a changed copy with every character at
    // the same place, or one pair of places where a character of two bytes stands against
    // two of one byte.
    const std::vector<std::string> chars = {"a", "A", "b", "\xC3\xA4", "\xC3\x84"};
    QRandomGenerator rng(11);
    for (int round = 0; round < 400; ++round) {
        std::string a, b;
        const int n = rng.bounded(0, 200);
        const int shifted = round % 3 == 0 && n > 0 ? rng.bounded(0, n) : -1;
        for (int i = 0; i < n; ++i) {
            if (i == shifted) {
                a += "\xC3\xA4";
                b += "ab";
                continue;
            }
            const std::string& c = chars[rng.bounded(static_cast<int>(chars.size()))];
            a += c;
            b += rng.bounded(4) == 0 && c.size() == 1   ? std::string("B")
                 : rng.bounded(4) == 0 && c.size() == 2 ? std::string("\xC3\xB6")
                                                        : c;
        }
        std::vector<std::uint64_t> bits((a.size() + 63) / 64, ~0ull);
        const bool alike = MarkChangedBytes(a, b, bits.data());
        ASSERT_EQ(alike, shifted < 0) << a << "|" << b;
        if (!alike)
            continue;
        for (std::size_t i = 0; i < bits.size() * 64; ++i)
            ASSERT_EQ((bits[i / 64] >> (i % 64)) & 1, i < a.size() && a[i] != b[i]) << i;
    }
    std::uint64_t none = 0;
    EXPECT_FALSE(MarkChangedBytes("ab", "abc", &none)) << "texts of other lengths";
}

TEST(TextSurvey, PiecesOfAnySizeAndJoinedPartsGiveTheAnswerOfTheWhole) {
    // Cut anywhere: inside a UTF-8 sequence, between CR and LF, after a lone CR.
    const QByteArray cases[] = {
        "",
        "abc",
        "T\r\nGr\xC3\xBC\xC3\x9F"
        "e\r\n\xE2\x82\xAC 5\r\n\xF0\x9F\x98\x80\r",
        "a\rb\r\r\nc\n\nd\r",
        "Gr\xFC\xDF"
        "e\r\n\x80",               // Windows-1252
        "ok \xC3",                 // ends inside a sequence
        "\xE2\x82 cut\r\n",        // a sequence broken inside
        QByteArray("a\0b\r\n", 5), // NUL
    };
    for (const QByteArray& bytes : cases) {
        const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        bool nonAscii = false;
        const bool valid = IsValidUtf8(all, &nonAscii);
        // Breaks: CR LF, lone CR, lone LF.
        std::size_t lines = 1;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' ||
                (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
                ++lines;
        // A survey made some other way gives the answer of the whole.
        const auto expectAsWhole = [&](const TTextSurvey& survey, const std::string& how) {
            const std::string what = bytes.toHex(' ').toStdString() + how;
            EXPECT_EQ(survey.ValidUtf8(), valid) << what;
            if (valid) {
                EXPECT_EQ(survey.NonAscii(), nonAscii) << what;
            }
            EXPECT_EQ(survey.HasNul(), bytes.contains('\0')) << what;
            EXPECT_EQ(survey.Lines(), lines) << what;
        };
        for (std::size_t piece = 1; piece <= std::max<std::size_t>(all.size(), 1); ++piece) {
            TTextSurvey survey;
            for (std::size_t at = 0; at < all.size(); at += piece)
                survey.Add(all.substr(at, piece));
            survey.Finish();
            expectAsWhole(survey, " in pieces of " + std::to_string(piece));
        }
        // Two parts surveyed on their own and joined, the second from any character on.
        for (std::size_t at = 0; at <= all.size(); ++at) {
            if (at < all.size() && (static_cast<unsigned char>(all[at]) & 0xC0) == 0x80)
                continue;
            TTextSurvey survey, next;
            for (std::size_t i = 0; i < at; ++i)
                survey.Add(all.substr(i, 1));
            next.Add(all.substr(at));
            survey.Join(next);
            survey.Finish();
            expectAsWhole(survey, " joined at " + std::to_string(at));
        }
    }
}
