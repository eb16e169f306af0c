#include "data/SpellingFold.h"
#include "data/DatendateiC.h"
#include "data/TextCodec.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::string foldedUtf8(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    AppendFoldedSpellingUtf8(std::string_view(utf8.constData(), utf8.size()), out);
    return out;
}

} // namespace

TEST(SpellingFold, FoldsTheLettersOfTheRule) {
    struct Case {
        QString text, folded;
    };
    const Case cases[] = {
        {u("Müller"), u("Mueller")},
        {u("MÜLLER"), u("MUeLLER")},
        {u("Ärger Öl Übel"), u("Aerger Oel Uebel")},
        {u("Straße"), u("Strasse")},
        {u("STRAẞE"), u("STRASSE")},
        {u("José"), u("Jose")},
        {u("çñåèêÉ"), u("cnaeeE")},
        {u("Ægir Øre łódź"), u("Ægir Øre łodz")}, // no decomposition: kept
        {u("e\u0301"), u("e")},                   // a diacritic typed on its own
        {u("Mu\u0308ller"), u("Mueller")},        // and a diaeresis
        {u("A\u0308"), u("Ae")},
        {u("e\u0308"), u("e")},
        {u("a\u0301\u0308"), u("ae")},
        {u("ǖ Ǟ"), u("ue Ae")},                     // ü and Ä with a macron
        {u("\u212B"), u("A")},                      // Ångström sign: Å by its decomposition
        {u("İ"), u("I")},                           // I with a dot above
        {u("\u2260 =\u0338"), u("\u2260 =\u0338")}, // no letter: marks stay
        {u("\u0301x"), u("\u0301x")},               // a mark with no letter before it stays
        {u("가 が क़"), u("가 が क़")},               // syllables and marks of other scripts stay
        {u("ﬁ ² ǅ"), u("ﬁ ² ǅ")},                   // compatibility forms are not shortened
        {u("Potsdam poet neue Neumann 12"), u("Potsdam poet neue Neumann 12")},
        {QString::fromUcs4(U"\U0001D400\u0301"), QString::fromUcs4(U"\U0001D400")},
        {QString(QChar(0xD800)) + u("ä"), QString(QChar(0xD800)) + u("ae")},
        {u(""), u("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldSpelling(c.text), c.folded) << c.text.toStdString();
        if (!c.text.contains(QChar(0xD800))) {
            EXPECT_EQ(foldedUtf8(c.text), c.folded.toStdString()) << c.text.toStdString();
        }
    }
}

TEST(SpellingFold, CommutesWithLowerCaseAndKeepsCanonicalEquivalents) {
    // The search keeps only the fold of the lower-case texts and takes it for the lower
    // case of the folded texts; and a letter typed precomposed or decomposed must fold
    // alike. The fold is never longer in UTF-8: it is written over its own room.
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        for (const char32_t before : {U'x', U'u', U'U', U' '}) {
            const char32_t pair[] = {before, c};
            const QString text = QString::fromUcs4(pair, 2);
            ASSERT_EQ(FoldSpelling(text.toLower()), FoldSpelling(text).toLower())
                << std::hex << unsigned(before) << " " << unsigned(c);
            const QString nfd = text.normalized(QString::NormalizationForm_D);
            ASSERT_EQ(FoldSpelling(text).normalized(QString::NormalizationForm_D),
                      FoldSpelling(nfd).normalized(QString::NormalizationForm_D))
                << std::hex << unsigned(before) << " " << unsigned(c);
            ASSERT_LE(foldedUtf8(text).size(), static_cast<std::size_t>(text.toUtf8().size()));
        }
        // The search reads a folded text as typed from the bits of bytes the lower case
        // changed where the fold leaves every changed character as it is: a character
        // whose lower case takes as many bytes and stays as it is must stay too.
        const QString c1 = QString::fromUcs4(&c, 1);
        const QString lower = c1.toLower();
        if (lower.toUtf8().size() == c1.toUtf8().size() && FoldSpelling(lower) == lower) {
            ASSERT_EQ(FoldSpelling(c1), c1) << std::hex << unsigned(c);
        }
    }
}

TEST(SpellingFold, FoldedTextsOfABlockAreTheFoldsOfItsLowerCaseTexts) {
    // Big enough to be folded in two halves, with the folds shorter (the second half
    // moves down) and as long as the lower-case texts (both keep one list of starts).
    struct Case {
        const char* name;
        QString entry;
    };
    const Case cases[] = {
        {"shorter", u("José Müller Straße %1")},
        {"as long", u("Jürgen Müller Straße %1")},
        {"changed by both", u("ÄRGER Straße %1")},
        {"unchanged", u("Jurgen Mueller %1")},
    };
    for (const Case& c : cases) {
        QString content = "Titel\n";
        for (int i = 0; i < 200000; ++i)
            content += c.entry.arg(i) + "\n";
        TempDir dir;
        TDatendatei d;
        ASSERT_TRUE(d.LoadFile(dir.write("f.txt", content.toUtf8())));
        const TDatensatzDynArray list = d.GetList(false);
        const auto folded = TFoldedTexts::Build(list.storePtr());
        ASSERT_TRUE(folded->IsFor(list.store()));
        const auto& blocks = list.store().blocks();
        const std::string name = c.name;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const TextBlock& block = *blocks[b];
            const TFoldedBlock& fold = folded->Block(b);
            for (std::uint32_t s = 0; s < block.count(); ++s) {
                std::string expected;
                AppendFoldedSpellingUtf8(block.ic(s), expected);
                ASSERT_EQ(fold.text(s), expected) << c.name << " slot " << s;
                // Where the bits of changed bytes tell the folded text as typed, it differs
                // from the folded lower-case text exactly at the bytes they mark.
                ASSERT_EQ(fold.CaseBitsTell(s), name == "as long" || name == "unchanged")
                    << c.name << " slot " << s;
                if (!fold.CaseBitsTell(s))
                    continue;
                std::string asTyped, room;
                AppendFoldedSpellingUtf8(block.cs(s, room), asTyped);
                ASSERT_EQ(asTyped.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const std::size_t bit = block.icStarts()[s] + i;
                    ASSERT_EQ(asTyped[i] != expected[i],
                              (block.caseBits()[bit / 64] >> (bit % 64) & 1) != 0)
                        << c.name << " slot " << s << " byte " << i;
                }
            }
        }
        EXPECT_EQ(folded->OwnBytes() == 0, name == "unchanged") << c.name;

        // After an edit the unchanged blocks' folds are shared, not made again.
        ASSERT_TRUE(d.New(u("Zoë")));
        const TDatensatzDynArray edited = d.GetList(false);
        const auto again = TFoldedTexts::Build(edited.storePtr(), folded.get());
        for (std::size_t b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(&again->Block(b), &folded->Block(b)) << c.name;
        EXPECT_EQ(again->Block(blocks.size()).text(0), "zoe");
    }
}
