/*
 * Feeds RTF bytes to RtfToPlainText and checks the text that comes out, for real documents, single
 * features, broken files and random input. Most tests fill a table of named cases and hand it to
 * expectCases, which converts each input and compares it as UTF-8. The last two have no fixed
 * expectations and check rules instead: a cut document must give the start of the full text, and a
 * random one valid text no longer than the input. No state passes between tests, so a case can be
 * added to a table without regard to the others.
 */
#include "data/RtfReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Kelvaro;

namespace {

struct Case {
    const char* name;
    QByteArray rtf;
    std::string expected; // UTF-8
};

// Compared as UTF-8 so that a failure shows the text with its escapes.
std::string plain(QByteArrayView rtf) {
    return RtfToPlainText(rtf).toStdString();
}

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(plain(c.rtf), c.expected) << c.name;
}

QByteArray fixture(const char* name) {
    const QByteArray bytes = readFileBytes(QStringLiteral(KELVARO_RTF_FIXTURES "/") + name);
    // EXPECT reports an unreadable fixture and goes on with empty bytes. ASSERT returns without a
    // value and would not compile in a function that has a result.
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

// What the reader promises about every character of its text.
bool isCleanChar(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n')
        return true;
    // U+00A0 passes while U+0085 and CR do not. Halves of surrogate pairs pass too; whether they
    // are paired is for isValidUtf16 to tell.
    return u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && u != 0x2028 && u != 0x2029;
}

QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

} // namespace

TEST(RtfReader, DocumentsAsWindowsProgramsWriteThem) {
    const std::vector<Case> cases = {
        {"WordPad, German",
         R"rtf({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1031{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset2 Symbol;}}
{\colortbl ;\red255\green0\blue0;}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang7 M\'fcller, J\'fcrgen\tab 030 1234567\par
Stra\'dfe: K\'f6nigsallee 5\par
\pard\plain Preis: 12 \u8364? \cf1\b netto\b0\cf0\par
}
)rtf",
         "Müller, Jürgen\t030 1234567\nStraße: Königsallee 5\nPreis: 12 € netto\n"},
        {"Word letter with header, footnote, list, bookmark, hyperlink, theme",
         fixture("word-rundbrief.rtf"),
         "Rundbrief März 2023\n"
         "Liebe Gartenfreundinnen und Gartenfreunde,\n"
         "am Samstag treffen wir uns zum „Frühjahrsputz“ um 9:00 Uhr am Vereinsheim.\n"
         "Handschuhe und Rechen mitbringen\n"
         "Kuchenspenden bitte bei Frau Żółkowska melden\n"
         "Mehr unter sonnenblick.example/termine – Kosten: 5 € pro Parzelle\n"
         "Mit grünen Grüßen\n"
         "Hildegard Müller\n"},
        {"WordPad on a Cyrillic system, fonts with their own charsets",
         fixture("wordpad-staedte.rtf"),
         "Москва\tMoskau\nБерлин\tBerlin\nВена\tWien – Österreich\n"},
    };
    expectCases(cases);
}

TEST(RtfReader, ParagraphsAndSpecialCharacters) {
    // Page and section breaks act only on a line with text: in "a\page b\par\page c" the first
    // \page ends "a", while the second follows \par, finds an empty line and adds nothing. In a
    // table the \cell before \row gives no tab, so "Name\cell Telefon\cell\row" becomes "Name", a
    // tab, "Telefon" and a line feed.
    const std::vector<Case> cases = {
        {"last paragraph without \\par", R"rtf({\rtf1 eins\par zwei})rtf", "eins\nzwei"},
        {"empty paragraphs stay", R"rtf({\rtf1 a\par\par b\par})rtf", "a\n\nb\n"},
        {"empty document", R"rtf({\rtf1\ansi})rtf", ""},
        {"source line breaks are no text", "{\\rtf1 Zei\r\nle\r\n\\par\nzwei}", "Zeile\nzwei"},
        {"backslash before a line break is a paragraph", "{\\rtf1 a\\\r\nb\\\nc}", "a\nb\nc"},
        {"\\line is a blank, \\tab a tab", R"rtf({\rtf1 Name\line Vorname\tab Ort})rtf",
         "Name Vorname\tOrt"},
        {"page and section breaks end a line but add no empty one",
         R"rtf({\rtf1 a\page b\par\page c\sect d\par\sect})rtf", "a\nb\nc\nd\n"},
        {"control symbols", R"rtf({\rtf1 10\~kg Tr\-ennung Ost\_West \\ \{x\}})rtf",
         "10\u00a0kg Trennung Ost\u2011West \\ {x}"},
        {"typographic characters",
         R"rtf({\rtf1\lquote a\rquote  \ldblquote b\rdblquote  \bullet  1\endash 2\emdash 3})rtf",
         "‘a’ “b” • 1–2—3"},
        {"delimiting space belongs to the word, a second one is text",
         R"rtf({\rtf1\b  fett\b0 x})rtf", " fettx"},
        {"table rows become lines, cells tab-separated",
         R"rtf({\rtf1\trowd\cellx2000\cellx4000\pard\intbl Name\cell Telefon\cell\row
\trowd\cellx2000\cellx4000\pard\intbl Anna\cell 0301\cell\row\pard danach\par})rtf",
         "Name\tTelefon\nAnna\t0301\ndanach\n"},
    };
    expectCases(cases);
}

// DEL and the C1 controls are no text; line and paragraph separators end a line.
TEST(RtfReader, ControlCharactersGoAndSeparatorsEndTheLine) {
    const std::vector<Case> cases = {
        {"DEL raw and escaped",
         "{\\rtf1 a\x7f"
         "b\\'7fc\\u127?d}",
         "abcd"},
        {"C1 as \\u", R"rtf({\rtf1 a\u133?b\u128?c\u159?d})rtf", "abcd"},
        {"C1 from UTF-8", R"rtf({\rtf1\ansicpg65001 a\'c2\'85b})rtf", "ab"},
        {"line separator", R"rtf({\rtf1 eins\u8232?zwei})rtf", "eins\nzwei"},
        {"paragraph separator with fallback", R"rtf({\rtf1 eins\u8233?zwei\par})rtf",
         "eins\nzwei\n"},
        {"separator from UTF-8", R"rtf({\rtf1\ansicpg65001 a\'e2\'80\'a8b})rtf", "a\nb"},
    };
    expectCases(cases);
}

TEST(RtfReader, CodePages) {
    // The current font's charset comes before the document's code page: E4 is "ä" by default but
    // "д" under \fcharset204. The font belongs to the group, so the FC after "{\f2 \'e1}" is "ü"
    // again. An escape takes exactly two hex digits, which is why "\'0ab" is a dropped control
    // byte followed by the letter b. A UTF-8 sequence left unfinished at the end of a group gives
    // U+FFFD.
    const std::vector<Case> cases = {
        {"default is Windows-1252", R"rtf({\rtf1 \'e4\'f6\'fc\'df\'80\'84\'93})rtf", "äöüß€„“"},
        {"1251 from \\ansicpg", R"rtf({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})rtf",
         "Привет"},
        {"1250", R"rtf({\rtf1\ansi\ansicpg1250 \'8a\'9a\'b3\'e8})rtf", "Ššłč"},
        {"1253", R"rtf({\rtf1\ansi\ansicpg1253 \'c1\'e8\'de\'ed\'e1})rtf", "Αθήνα"},
        {"1254", R"rtf({\rtf1\ansi\ansicpg1254 \'dd\'fe\'f0})rtf", "İşğ"},
        {"1257", R"rtf({\rtf1\ansi\ansicpg1257 \'d0\'f0\'e0})rtf", "Ššą"},
        {"437 from \\pc", R"rtf({\rtf1\pc \'81\'84\'e1})rtf", "üäß"},
        {"850 from \\pca", R"rtf({\rtf1\pca \'81\'99\'e1})rtf", "üÖß"},
        {"Macintosh", R"rtf({\rtf1\mac \'8a\'9f\'a7})rtf", "äüß"},
        {"UTF-8", R"rtf({\rtf1\ansi\ansicpg65001 Gr\'c3\'bc\'c3\'9fe \'e2\'82\'ac})rtf", "Grüße €"},
        {"UTF-8 cut short", R"rtf({\rtf1\ansi\ansicpg65001 x\'c3}y)rtf", "x\ufffdy"},
        {"unknown and multi-byte code pages read as 1252",
         R"rtf({\rtf1\ansi\ansicpg932 \'e4{\ansicpg4711 \'fc}})rtf", "äü"},
        {"font charset wins over the document code page",
         R"rtf({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fswiss\fcharset204 Arial Cyr;}{\f2\fcharset161 Arial Greek;}}
\f0 Gr\'fc\'dfe {\f1 \'c4\'e0} {\f2 \'e1}\'fc\par})rtf",
         "Grüße Да αü\n"},
        {"\\plain returns to the default font",
         R"rtf({\rtf1\deff1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 \'e4\plain \'e4})rtf",
         "äд"},
        {"\\cpg of a font", R"rtf({\rtf1{\fonttbl{\f3\cpg1250 Arial CE;}}\f3 \'9a})rtf", "š"},
        {"raw 8-bit bytes in the code page",
         "{\\rtf1 Gr\xfc\xdf"
         "e}",
         "Grüße"},
        {"control bytes dropped", "{\\rtf1 a\\'00\\'07\\'0ab\\'09c}", "ab\tc"},
    };
    expectCases(cases);
}

TEST(RtfReader, UnicodeAndFallbacks) {
    const std::vector<Case> cases = {
        {"\\uc1 default", R"rtf({\rtf1 Preis \u8364? netto})rtf", "Preis € netto"},
        {"\\uc0 has no fallback", R"rtf({\rtf1\uc0 \u8364 x\u252 y})rtf", "€xüy"},
        {"\\uc2 skips two escapes", R"rtf({\rtf1\uc2\u26085\'93\'fa\u26412\'96\'7b!})rtf", "日本!"},
        {"\\uc is local to its group",
         R"rtf({\rtf1 {\uc2\u26085\'93\'fa}\u8364?{\uc0\u252}\u246\'f6})rtf", "日€üö"},
        {"fallback given as a control word or symbol", R"rtf({\rtf1 a\u8212\emdash b\u160\~c})rtf",
         "a—b\u00a0c"},
        {"values above 32767 written negative", R"rtf({\rtf1\u-1280?\u-257?})rtf", "\uFB00\uFEFF"},
        {"surrogate pair from two \\u", R"rtf({\rtf1 Hallo \u-10179?\u-8704?!})rtf", "Hallo 😀!"},
        {"lone surrogates replaced", R"rtf({\rtf1 a\u-10179?b\u-8704?c})rtf", "a\ufffdb\ufffdc"},
        {"fallback ends at the group end", R"rtf({\rtf1\uc3{\u8364?}xy})rtf", "€xy"},
        {"fallback ends at a paragraph", R"rtf({\rtf1\uc3\u8364\par xy})rtf", "€\nxy"},
        {"NUL and control values dropped", R"rtf({\rtf1 a\u0?b\u13?c\u9?d})rtf", "abc\td"},
    };
    expectCases(cases);
}

TEST(RtfReader, SkippedDestinationsAndFields) {
    // For \bin the count decides, not the braces: \bin6 takes "}}}{{\" and only the next brace
    // closes the picture. Reading those bytes as RTF would upset the nesting. \fldinst is dropped
    // with or without its star, while an unknown word without one is ignored and its group's text
    // stays.
    const std::vector<Case> cases = {
        {"starred destinations, known or not",
         R"rtf({\rtf1{\*\generator Msftedit 5.41;}{\*\zukunft {geheim} x}sichtbar})rtf",
         "sichtbar"},
        {"unknown destination without star keeps its text", R"rtf({\rtf1 a{\neuesziel b}c})rtf",
         "abc"},
        {"field result kept, instruction dropped",
         R"rtf({\rtf1 Seite {\field{\*\fldinst { PAGE }}{\fldrslt {\lang1024 3}}} von {\field{\fldinst NUMPAGES}{\fldrslt 7}}})rtf",
         "Seite 3 von 7"},
        {"pictures, objects, headers, footers, footnotes, comments",
         R"rtf({\rtf1 A{\pict\pngblip\picw10 89504e470d0a1a0a}{\object\objemb{\*\objclass Paint}{\*\objdata 0105}{\result B}}{\header Kopf}{\footerl Fu\'df}{\footnote Note}{\*\atnid X}{\*\annotation Kommentar}C\par})rtf",
         "AC\n"},
        {"header tables",
         R"rtf({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s1 Standard;}}{\info{\title Titel}{\author Ich}}{\*\rsidtbl\rsid1}{\listtable{\list{\listlevel{\leveltext\'01\u-3913 ?;}}}}{\listoverridetable{\listoverride\ls1}}Text})rtf",
         "Text"},
        {"list numbering is formatting, not text",
         R"rtf({\rtf1{\listtext\pard\plain\f3 \'b7\tab}Punkt\par{\pntext 1.\tab}Zwei\par})rtf",
         "Punkt\nZwei\n"},
        {"binary data skipped byte for byte, braces inside too",
         "{\\rtf1 a{\\pict\\bin6 }}}{{\\}b{\\*\\objdata\\bin3 \\\\{}c\\bin2 xyd}", "abcd"},
    };
    expectCases(cases);
}

TEST(RtfReader, MalformedInputGivesTheTextThatIsThere) {
    // The length of 18 keeps the embedded NULs and takes in the literal's own terminating one.
    const QByteArray nul("{\\rtf1 a\0b\\par\0}\0", 18);
    const std::vector<Case> cases = {
        {"extra closing braces ignored", R"rtf({\rtf1 a}}} b\par}})rtf", "a b\n"},
        {"missing closing braces", R"rtf({\rtf1{\fonttbl{\f0 Arial;}}Text\par mehr {\b fett)rtf",
         "Text\nmehr fett"},
        {"no RTF header at all", "einfach Text", "einfach Text"},
        {"cut in a control word", R"rtf({\rtf1 ab\pa)rtf", "ab"},
        {"cut after a backslash", "{\\rtf1 ab\\", "ab"},
        {"cut in an escape", R"rtf({\rtf1 ab\'f)rtf", "ab"},
        {"cut after \\u", R"rtf({\rtf1 ab\u8364)rtf", "ab"},
        {"broken escape", R"rtf({\rtf1 a\'zzb\'4})rtf", "azzb"},
        {"NUL bytes", nul, "ab\n"},
        {"huge \\u", R"rtf({\rtf1 a\u99999999999999999?b\u-99999999999999999?c})rtf",
         "a\ufffdb\ufffdc"},
        {"huge \\uc skips the rest of its group",
         R"rtf({\rtf1 {\uc99999999999999999\u8364 weg}da})rtf", "€da"},
        {"huge code page and font numbers",
         R"rtf({\rtf1\ansicpg99999999999999999\f-99999999999999999999 \'e4})rtf", "ä"},
        {"huge \\bin skips to the end", R"rtf({\rtf1 a\bin99999999999999999999 bcd})rtf", "a"},
        {"negative \\bin skips nothing", R"rtf({\rtf1 a\bin-5 bcd})rtf", "abcd"},
        {"overlong control word", "{\\rtf1 a\\" + repeated("x", 100000) + " b}", "ab"},
    };
    expectCases(cases);
}

TEST(RtfReader, DeepNestingNeedsNoRecursion) {
    // One nested call per brace at this depth could run out of stack. The second case opens two
    // groups per piece, hence half the repeats to match the closing braces. In the third, "da"
    // shows up only if the skipped levels are counted exactly.
    const int depth = 100000;
    const std::vector<Case> cases = {
        {"plain nesting",
         "{\\rtf1 " + repeated("{", depth) + "tief" + repeated("}", depth) + "\\par oben}",
         "tief\noben"},
        {"every group changes the state",
         "{\\rtf1 " + repeated("{\\f1 {\\f2 ", depth / 2) + "tief" + repeated("}", depth) +
             "\\par oben}",
         "tief\noben"},
        {"nested skipped destinations",
         "{\\rtf1 " + repeated("{\\*\\x ", depth) + "weg" + repeated("}", depth) + "da}", "da"},
        {"never closed", "{\\rtf1 " + repeated("{\\b ", depth) + "offen", "offen"},
        {"only closing braces", repeated("}", depth) + "x", "x"},
    };
    expectCases(cases);
}

// Every prefix of a real document is a truncated file; each must give a prefix of the
// full document's text. A control word cut off by the end ("\\linex0" as "\\line") is
// dropped rather than taken for another word.
TEST(RtfReader, EveryTruncationOfADocumentReads) {
    for (const char* name : {"wordpad-staedte.rtf", "word-rundbrief.rtf"}) {
        const QByteArray doc = fixture(name);
        const QString full = RtfToPlainText(doc);
        // len runs up to the full size, so the last round compares the whole document with itself.
        // The prefix rule holds only if text already given out never depends on bytes that come
        // later.
        for (qsizetype len = 0; len <= doc.size(); ++len) {
            const QString part = RtfToPlainText(QByteArrayView(doc.constData(), len));
            ASSERT_TRUE(full.startsWith(part))
                << name << " cut at " << len << ": " << part.toStdString();
        }
    }
}

// Random documents built from RTF tokens and raw bytes. Beyond not crashing, the text must
// be clean: valid UTF-16 without control characters other than tab and line feed, and
// never longer than the input (every character costs at least one input byte).
TEST(RtfReader, RandomInputGivesCleanText) {
    const std::vector<QByteArray> tokens = {
        "{",
        "}",
        "{\\rtf1 ",
        "\\par ",
        "\\line",
        "\\tab",
        "\\page",
        "\\cell",
        "\\row",
        "\\u",
        "\\u-10179",
        "\\u-8704",
        "\\u8364",
        "\\uc0",
        "\\uc2",
        "\\uc9999",
        "\\'",
        "\\'e4",
        "\\'c3",
        "\\'a4",
        "\\'0",
        "\\bin",
        "\\bin3 ",
        "\\bin999 ",
        "\\*",
        "\\fonttbl",
        "\\f1",
        "\\f2 ",
        "\\fcharset204",
        "\\cpg65001",
        "\\deff1",
        "\\plain",
        "\\ansicpg65001",
        "\\ansicpg1251",
        "\\pict",
        "\\field",
        "\\fldinst",
        "\\fldrslt",
        "\\~",
        "\\-",
        "\\\\",
        "\\{",
        "\\}",
        "\\\n",
        "\\",
        "-",
        "9999999999999",
        " ",
        "Text",
        "\xe4\xf6",
        "\r\n",
        QByteArray(1, '\0'),
        "\\emdash",
        "\\sect",
        "\\unbekannt",
        "\\u133",
        "\\u8232",
        "\\u8233 ",
        "\x7f",
        "\\'85",
    };
    // The fixed seed repeats the same documents on every run with the same standard library; the
    // distributions may differ between libraries.
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<std::size_t> pickToken(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 4000; ++round) {
        QByteArray input;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            // About one piece in ten is a raw byte: the values 0 to 9 out of 0 to 99.
            if (percent(rng) < 10)
                input += char(byte(rng));
            else
                input += tokens[pickToken(rng)];
        }
        const QString text = RtfToPlainText(input);
        ASSERT_TRUE(text.isValidUtf16()) << round;
        ASSERT_LE(text.size(), input.size()) << round;
        for (const QChar c : text)
            ASSERT_TRUE(isCleanChar(c)) << round << " U+" << std::hex << int(c.unicode());
    }
}
