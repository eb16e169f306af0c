#include "data/DatendateiC.h"
#include "search/SuchThreadC.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// The matching rule entry by entry, exactly as it is defined: the reference for the
// bulk search. With folded, both sides are folded first and the same rule applies.
void reference(const TDatensatzDynArray& list, const QString& text, std::vector<int>& exactHits,
               std::vector<int>& smartHits, bool folded = false) {
    TSuchString s;
    s.SetData(folded ? FoldSpelling(text) : text);
    for (int k = 0; k < list.size(); ++k) {
        TDatensatz e = list[k];
        if (folded)
            e.SetData(FoldSpelling(e.TextCaseSensitive), e.Index);
        bool exact = true, smart = true;
        for (const auto& w : s.FList) {
            if (exact || !w.IsLowercase) {
                if (e.TextCaseSensitive.contains(w.Wort))
                    continue;
                exact = false;
            }
            if (!e.TextIgnoreCase.contains(w.Wort)) {
                smart = false;
                break;
            }
        }
        if (exact)
            exactHits.push_back(k);
        if (smart)
            smartHits.push_back(k);
    }
}

struct Searched {
    std::vector<int> exact, smart;
};

Searched search(const TDatensatzDynArray& list, const QString& text,
                TSearchSplit split = TSearchSplit::ForThisMachine()) {
    TSuchThread t(text, list, split);
    t.WaitFor();
    return {t.IndexListCaseSensitive().toVector(), t.IndexListIgnoreCase().toVector()};
}

// A search in the folded spelling, with folded texts made for list's store or for an
// older version of it.
Searched searchFolded(const TDatensatzDynArray& list, std::shared_ptr<const TFoldedTexts> folded,
                      const QString& text, TSearchSplit split = TSearchSplit::ForThisMachine()) {
    TSuchThread t(text, list, std::move(folded), split);
    t.WaitFor();
    return {t.IndexListCaseSensitive().toVector(), t.IndexListIgnoreCase().toVector()};
}

QStringList textsAt(const TDatensatzDynArray& list, const std::vector<int>& positions) {
    QStringList out;
    for (int p : positions)
        out << list[p].TextCaseSensitive;
    return out;
}

struct File {
    TempDir dir;
    TDatendatei d;
    explicit File(const QString& content) { d.LoadFile(dir.write("s.txt", content.toUtf8())); }
};

} // namespace

TEST(SuchString, WordsAreSplitAtBlanksOnly) {
    struct Case {
        QString text;
        QStringList words;
        QList<bool> lower;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"   ", {}, {}},
        {"  müller   12 ", {QString::fromUtf8("müller"), "12"}, {true, true}},
        {"a\tb Bahn", {"a\tb", "Bahn"}, {true, false}},
        {QString::fromUtf8("ÄRGER 1.234"), {QString::fromUtf8("ÄRGER"), "1.234"}, {false, true}},
    };
    for (const Case& c : cases) {
        TSuchString s;
        s.SetData(c.text);
        EXPECT_EQ(s.FSuchString, c.text);
        ASSERT_EQ(s.FCount, c.words.size());
        for (int i = 0; i < s.FCount; ++i) {
            EXPECT_EQ(s.FList[i].Wort, c.words[i]);
            EXPECT_EQ(s.FList[i].IsLowercase, c.lower[i]);
        }
    }
}

TEST(SuchThread, MatchingRuleCases) {
    File f(QString::fromUtf8(
        "T\nBahnhof\nAutobahn\nBAHN\nHans Müller, Tel. 0123\nAutobahn Bahnhof\n"));
    const TDatensatzDynArray list = f.d.GetList(false);
    // Readying the searches (as after loading) changes no result, on two threads too.
    TSuchThread::Prepare(list);
    TSuchThread::Prepare(list, TSearchSplit{2, 8, 0});
    TSuchThread::Prepare(File("T\n").d.GetList(false));
    struct Case {
        QString text;
        QStringList exact, smart;
    };
    const QString mueller = QString::fromUtf8("Hans Müller, Tel. 0123");
    const Case cases[] = {
        {"bahn",
         {"Autobahn", "Autobahn Bahnhof"},
         {"Bahnhof", "Autobahn", "BAHN", "Autobahn Bahnhof"}},
        {"Bahn", {"Bahnhof", "Autobahn Bahnhof"}, {"Bahnhof", "Autobahn Bahnhof"}},
        {QString::fromUtf8("müller 12"), {}, {mueller}},
        {QString::fromUtf8("  müller    12  "), {}, {mueller}},
        {"Bahn bahn", {"Autobahn Bahnhof"}, {"Bahnhof", "Autobahn Bahnhof"}},
        {"Autobahn Bahn", {"Autobahn Bahnhof"}, {"Autobahn Bahnhof"}},
        {"hof\tauto", {}, {}},
        {"xylophon", {}, {}},
    };
    for (const Case& c : cases) {
        const Searched s = search(list, c.text);
        EXPECT_EQ(textsAt(list, s.exact), c.exact) << c.text.toStdString();
        EXPECT_EQ(textsAt(list, s.smart), c.smart) << c.text.toStdString();
    }
    // No words: every position in both lists, in array order.
    const Searched all = search(list, "  ");
    EXPECT_EQ(all.exact, std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(all.smart, all.exact);
}

TEST(SuchThread, PositionsFollowTheArrayOrder) {
    File f("T\nzeta bahn\nalpha bahn\nmitte\n");
    EXPECT_EQ(search(f.d.GetList(false), "bahn").smart, std::vector<int>({0, 1}));
    const TDatensatzDynArray sorted = f.d.GetList(true);
    const Searched s = search(sorted, "bahn");
    EXPECT_EQ(textsAt(sorted, s.smart), QStringList({"alpha bahn", "zeta bahn"}));
}

TEST(SuchThread, EditedEntriesAreFoundByTheirNewTextOnly) {
    File f("T\nalt eins\nalt zwei\nBahnhof\n");
    // Searched before the edits as well: what the first search kept of the old array must
    // not serve the new one.
    const TDatensatzDynArray before = f.d.GetList(false);
    EXPECT_EQ(textsAt(before, search(before, "alt").smart), QStringList({"alt eins", "alt zwei"}));
    ASSERT_TRUE(f.d.Change("alt eins", "neu eins"));
    ASSERT_TRUE(f.d.Change("neu eins", "neuer eins"));
    ASSERT_TRUE(f.d.New("noch ein bahnhof"));
    ASSERT_TRUE(f.d.Delete("alt zwei"));
    const TDatensatzDynArray list = f.d.GetList(false);
    EXPECT_EQ(textsAt(list, search(list, "alt").smart), QStringList());
    EXPECT_EQ(textsAt(list, search(list, "eins").smart), QStringList({"neuer eins"}));
    EXPECT_EQ(textsAt(list, search(list, "bahnhof").smart),
              QStringList({"Bahnhof", "noch ein bahnhof"}));
}

TEST(SuchThread, TerminatedSearchReportsNothingUntested) {
    QString content = "T\n";
    for (int i = 0; i < 200000; ++i)
        content += QString("Eintrag %1 bahn\n").arg(i);
    File f(content);
    const TDatensatzDynArray list = f.d.GetList(true);
    // One thread, and two threads sharing small pieces: every thread looks at the
    // request and the search ends with all of them.
    for (const TSearchSplit split : {TSearchSplit{1, 1 << 20}, TSearchSplit{2, 4096}}) {
        TSuchThread t("bahn", list, split);
        t.Terminate();
        t.WaitFor();
        EXPECT_TRUE(t.Finished());
        // Stopped early it reports nothing; if it was done before the request came, its
        // whole result.
        const std::vector<int> hits = t.IndexListIgnoreCase().toVector();
        if (!hits.empty()) {
            EXPECT_EQ(hits, search(list, "bahn", split).smart);
        }
        // Freeing a running search stops it first.
        auto running = std::make_unique<TSuchThread>("eintrag", list, split);
        running.reset();
    }
}

TEST(SuchThread, FoldedSpellingCases) {
    // The lower case of ẞ is shorter, so a block that holds it has no bits of changed
    // bytes, and every hit's text as typed is folded on the spot. Added by an edit, it
    // gets a block of its own, and in the others the texts as typed are read from the
    // bits where an entry's fold is as long as its lower-case text.
    const QString entries =
        QString::fromUtf8("T\nMüller 1\nMueller 2\nMÜLLER 3\nmüller 4\nmueller 5\nStraße\n"
                          "Strasse 6\nSTRASSE 7\nJosé\nJose\nPotsdam\nNeumann\nÆgir\nØre\nCafé\n"
                          "Haus-Ärzte\n");
    const QString strasse8 = QString::fromUtf8("STRAẞE 8");
    File oneBlock(entries + strasse8 + "\n");
    File withBits(entries);
    ASSERT_TRUE(withBits.d.New(strasse8));
    struct Case {
        const char* query;
        QStringList smart, exact; // found; found by Shift+Enter
    };
    const QStringList allMueller = {QString::fromUtf8("Müller 1"), "Mueller 2",
                                    QString::fromUtf8("MÜLLER 3"), QString::fromUtf8("müller 4"),
                                    "mueller 5"};
    const QStringList lowerMueller = {QString::fromUtf8("müller 4"), "mueller 5"};
    const QStringList capitalMueller = {QString::fromUtf8("Müller 1"), "Mueller 2"};
    const QStringList allStrasse = {QString::fromUtf8("Straße"), "Strasse 6", "STRASSE 7",
                                    QString::fromUtf8("STRAẞE 8")};
    const QStringList capsStrasse = {"STRASSE 7", QString::fromUtf8("STRAẞE 8")};
    const QStringList jose = {QString::fromUtf8("José"), "Jose"};
    const QString arzte = QString::fromUtf8("Haus-Ärzte");
    const Case cases[] = {
        {"mueller", allMueller, lowerMueller},
        {"müller", allMueller, lowerMueller},
        {"Mueller", capitalMueller, capitalMueller},
        {"Müller", capitalMueller, capitalMueller},
        {"MÜLLER", {QString::fromUtf8("MÜLLER 3")}, {QString::fromUtf8("MÜLLER 3")}},
        // Ü is Ue: the capitals of "MUELLER" are not those of "MÜLLER".
        {"MUELLER", {}, {}},
        {"mueller 2", {"Mueller 2"}, {}},
        {"strasse", allStrasse, {}},
        {"straße", allStrasse, {}},
        {"STRASSE", capsStrasse, capsStrasse},
        {"ẞ", capsStrasse, capsStrasse},
        {"jose", jose, {}},
        {"josé", jose, {}},
        {"José", jose, jose},
        {"Jose\u0301", jose, jose}, // the accent typed on its own
        {"cafe\u0301", {QString::fromUtf8("Café")}, {}},
        // Nothing is shortened but the letters of the rule.
        {"poet", {}, {}},
        {"neue", {}, {}},
        // Letters without a decomposition stay, and find themselves.
        {"Ægir", {QString::fromUtf8("Ægir")}, {QString::fromUtf8("Ægir")}},
        {"ægir", {QString::fromUtf8("Ægir")}, {}},
        {"agir", {}, {}},
        {"Øre", {QString::fromUtf8("Øre")}, {QString::fromUtf8("Øre")}},
        {"ore", {}, {}},
        // Ä is Ae as typed and ae in lower case: the e is the same in both.
        {"erzte", {arzte}, {arzte}},
        {"s-a", {arzte}, {}},
        {"s-ae", {arzte}, {}},
        {"Ärzte", {arzte}, {arzte}},
        {"s-Aerzte", {arzte}, {arzte}},
    };
    for (const File* f : {&oneBlock, &withBits}) {
        const TDatensatzDynArray list = f->d.GetList(false);
        const auto folded = TFoldedTexts::Build(list.storePtr());
        for (const Case& c : cases) {
            const QString query = QString::fromUtf8(c.query);
            for (const TSearchSplit split : {TSearchSplit{1, 1 << 20, 0}, TSearchSplit{2, 8, 0}}) {
                const Searched s = searchFolded(list, folded, query, split);
                EXPECT_EQ(textsAt(list, s.smart), c.smart) << c.query;
                EXPECT_EQ(textsAt(list, s.exact), c.exact) << c.query;
            }
        }
        // Without the fold the search is the plain one.
        EXPECT_EQ(textsAt(list, search(list, "mueller").smart),
                  QStringList({"Mueller 2", "mueller 5"}));
    }
}

TEST(SuchThread, AgreesWithTheRuleOnRandomEntriesAndQueries) {
    // Pieces that make the interesting cases: umlauts, ß, capitals, digits, tabs inside
    // words, İ and ẞ (whose lower case is longer or shorter), Ω (whose lower case is as
    // long but differs in more than one bit), characters beyond U+FFFF;
    // for the folded spelling the spellings it takes as equal and diacritics typed on
    // their own.
    const QStringList pieces = {"a",
                                "b",
                                "A",
                                "B",
                                QString::fromUtf8("ä"),
                                QString::fromUtf8("Ä"),
                                QString::fromUtf8("ß"),
                                "1",
                                "2",
                                "\t",
                                " ",
                                "ah",
                                "Ba",
                                QString::fromUtf8("İ"),
                                QString::fromUtf8("i̇"),
                                QString::fromUcs4(U"\U0001F600"),
                                "x",
                                QString::fromUtf8("ü"),
                                QString::fromUtf8("Ü"),
                                "ue",
                                "Ue",
                                "u",
                                "e",
                                "ss",
                                QString::fromUtf8("é"),
                                QString::fromUtf8("\u0301"),
                                QString::fromUtf8("\u0308"),
                                QString::fromUtf8("ẞ"),
                                QString::fromUtf8("Æ"),
                                QString::fromUtf8("Ω"),
                                QString::fromUtf8("ω")};
    QRandomGenerator rng(2024);
    // Without İ and ẞ every character keeps its place in lower case, and the search reads
    // the texts as typed from the bits of changed bytes.
    bool withLongerLowerCase = false;
    // Without Ω too the texts as typed are kept as the bits alone, which the search reads.
    bool withOtherCaseBytes = false;
    // Without é, ẞ and diacritics typed on their own every fold is as long as its text, and
    // the folded search reads the folds as typed from the same bits; with them only some
    // are, and the others are folded as typed on the spot.
    bool withShorterFold = false;
    const auto randomText = [&](int maxPieces) {
        QString s;
        const int n = rng.bounded(0, maxPieces + 1);
        for (int i = 0; i < n;) {
            const QString& piece = pieces[rng.bounded(static_cast<int>(pieces.size()))];
            const QString afterLetter = "x" + piece;
            const bool shorterFold =
                FoldSpelling(afterLetter).toUtf8().size() < afterLetter.toUtf8().size();
            if ((withLongerLowerCase || piece.toLower().toUtf8().size() == piece.toUtf8().size()) &&
                (withShorterFold || !shorterFold) &&
                (withOtherCaseBytes || piece != QString::fromUtf8("Ω"))) {
                s += piece;
                ++i;
            }
        }
        return s;
    };
    // Fewer rounds where starting a thread is slow (under Wine): KELVARO_SEARCH_ROUNDS.
    const int rounds = qEnvironmentVariableIntValue("KELVARO_SEARCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("KELVARO_SEARCH_ROUNDS")
                           : 30;
    for (int round = 0; round < rounds; ++round) {
        withLongerLowerCase = round % 2 == 1;
        withShorterFold = round % 4 >= 2;
        withOtherCaseBytes = round % 3 == 2;
        QString content = "Titel\n";
        const int entries = rng.bounded(0, 120);
        for (int i = 0; i < entries; ++i)
            content += randomText(6) + "\n";
        File f(content);
        // Folded texts made before the edits: the search brings them up to date.
        const auto foldedBefore = TFoldedTexts::Build(f.d.GetList(false).storePtr());
        // Some edits so that texts live in several blocks.
        for (int i = 0; i < 5 && f.d.Count() > 0; ++i) {
            const QString old = f.d.GetList(false)[rng.bounded(f.d.Count())].TextCaseSensitive;
            f.d.Change(old, randomText(5) + "x");
            f.d.New(randomText(5));
        }
        for (bool sorted : {false, true}) {
            const TDatensatzDynArray list = f.d.GetList(sorted);
            const auto folded = sorted ? TFoldedTexts::Build(list.storePtr()) : foldedBefore;
            for (int q = 0; q < 40; ++q) {
                // Words longer than any entry and words spanning two entries come up too.
                QString query = q % 10 == 0 ? randomText(12) : randomText(4);
                if (q % 13 == 0 && list.size() > 1)
                    query = list[0].TextCaseSensitive.right(1) + list[1].TextCaseSensitive.left(1);
                std::vector<int> exact, smart, foldedExact, foldedSmart;
                reference(list, query, exact, smart);
                reference(list, query, foldedExact, foldedSmart, true);
                // One thread; and two threads on pieces of a few entries each, so that
                // both take pieces of every block and words can span two pieces; hits
                // checked one by one and in a second pass.
                for (const TSearchSplit split :
                     {TSearchSplit{1, 1 << 20, 0}, TSearchSplit{2, 24, 0},
                      TSearchSplit{1, 1 << 20, 1 << 30}, TSearchSplit{2, 24, 1 << 30}}) {
                    const Searched s = search(list, query, split);
                    ASSERT_EQ(s.exact, exact)
                        << "query '" << query.toStdString() << "', threads " << split.threads;
                    ASSERT_EQ(s.smart, smart)
                        << "query '" << query.toStdString() << "', threads " << split.threads;
                    const Searched fs = searchFolded(list, folded, query, split);
                    ASSERT_EQ(fs.exact, foldedExact) << "folded query '" << query.toStdString()
                                                     << "', threads " << split.threads;
                    ASSERT_EQ(fs.smart, foldedSmart) << "folded query '" << query.toStdString()
                                                     << "', threads " << split.threads;
                }
            }
        }
    }
}

TEST(SuchThread, AnEntryAcrossTheEndOfAScanWindowIsSeenWhole) {
    // Entries of 99 characters and a line break: entry 2621 holds the text's byte 262144,
    // where the scan's first window of 256 KiB ends. Its first "bahn" is a capital one,
    // before the window's end, and its second is as typed, after it. Every entry has
    // many hits, so the calls that gather them fill up too.
    QString content = "Titel\n";
    for (int i = 0; i < 3000; ++i) {
        QString entry = QStringLiteral("Bahn %1 ").arg(i, 4, 10, QLatin1Char('0'));
        while (entry.size() < 99 - 4)
            entry += i == 2621 ? "x" : "Bahn";
        entry = entry.left(95) + (i == 2621 || i % 500 == 0 ? "bahn" : "BAHN");
        content += entry + "\n";
    }
    File f(content);
    const TDatensatzDynArray list = f.d.GetList(false);
    std::vector<int> exact, smart;
    reference(list, "bahn", exact, smart);
    ASSERT_EQ(exact.size(), 7u);
    for (const TSearchSplit split : {TSearchSplit{1, 1 << 20, 0}, TSearchSplit{2, 1 << 20, 0}}) {
        const Searched s = search(list, "bahn", split);
        EXPECT_EQ(s.exact, exact) << "threads " << split.threads;
        EXPECT_EQ(s.smart, smart) << "threads " << split.threads;
    }
}

TEST(SuchThread, LowerCaseIsItsOwnLowerCase) {
    // The search relies on it: a lower-case text holds only characters that are their
    // own lower case, so a word with a capital can never occur in it.
    for (char32_t ch = 1; ch < 0x110000; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        const QString lower = QString::fromUcs4(&ch, 1).toLower();
        ASSERT_EQ(lower.toLower(), lower) << std::hex << unsigned(ch);
    }
}
