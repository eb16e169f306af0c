/*
 * Checks the editor's text functions: find-text escapes, searching, sorting, names for new files,
 * and the text form of a data file. Expected results come from tables of cases or from a
 * reference, which is Qt's own search for finding and a plain QCollator sort for sorting. The sort
 * follows the default locale, which the whole process shares, so the tests that set it save the
 * old one first and put it back at the end.
 */
#include "UiTestSupport.h"

#include "data/DatendateiC.h"
#include "ui/EditorText.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace Kelvaro;

// A caret code that is not known stays as typed, as ^0 and ^p show. Numbers are character codes up
// to 255: ^255 takes all three digits, while ^256 takes 25 and leaves the 6 as plain text. A
// doubled caret gives one caret and reading goes on after the pair, so in a^^^tb the first two
// make ^ and the remaining ^t makes a tab.
TEST(EditorText, FindTextEscapes) {
    const struct {
        QString typed, searched;
    } cases[] = {
        {"x^ay", "x\ny"},
        {"^A", "\n"},
        {"^b", "\f"},
        {"^T", "\t"},
        {"^65", "A"},
        {"^9", "\t"},
        {"^^a", "^a"},
        {"^255", QString(QChar(255))},
        {"^256", QString(QChar(25)) + "6"},
        {"^0", "^0"},
        {"^p", "^p"},
        {"ohne", "ohne"},
        {"a^^^tb", "a^\tb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateFindText(c.typed), c.searched) << c.typed;
}

// The 28 characters hold the word at 0, 5, 10 (inside Hausboot) and 24. A forward search begins at
// start + length, so 0 and 4 pass over the first hit and find 5. A backward search takes only a
// hit that ends by start: from 24 that is the one at 10, which ends at 14. Forward does not wrap
// round, so after the last hit the result is -1.
TEST(EditorText, FindForwardBackwardCaseAndWholeWord) {
    const QString text = "Haus\nhaus Hausboot\nmaus haus";
    const struct {
        const char* name;
        QString find;
        qsizetype start, length;
        // The flags stand in the order forward, match case, whole word.
        TFindOptions options;
        qsizetype found;
    } cases[] = {
        {"forward from the start", "haus", 0, 0, {true, false, false}, 0},
        {"forward from after a selection", "haus", 0, 4, {true, false, false}, 5},
        {"match case", "Haus", 1, 0, {true, true, false}, 10},
        {"whole word skips Hausboot", "haus", 6, 0, {true, false, true}, 24},
        {"after the last hit", "haus", 24, 4, {true, false, false}, -1},
        {"backward from the end finds the last", "haus", 28, 0, {false, false, false}, 24},
        {"backward ends at the selection start", "haus", 24, 4, {false, false, false}, 10},
        {"backward whole word", "haus", 24, 0, {false, false, true}, 5},
        {"a line end inside the match", "s\nh", 0, 0, {true, false, false}, 3},
        {"missing", "Garten", 0, 0, {true, false, false}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInText(text, c.find, c.start, c.length, c.options), c.found) << c.name;
}

TEST(EditorText, FindIgnoresCaseAsQtDoes) {
    // Letters with more than two foldings (s, long s; k, Kelvin sign), umlauts, a match
    // at the very end, and texts shorter than a block.
    const QString text =
        QString::fromUtf8("Straße ſTRASSE Öl öl ÖL \u212Aatze KATZE katze x\nEnde STRAẞE ende");
    const char* finds[] = {"s", "str", "öl", "Katze", "ende", "STRASSE", "ẞ", "e", "x\ne", "q"};
    for (const char* find : finds) {
        const QString f = QString::fromUtf8(find);
        // The start runs up to and including text.size(), where nothing is left to search. Default
        // options must mean forward, any letter case and parts of words, or the results would part
        // from indexOf.
        for (qsizetype from = 0; from <= text.size(); ++from) {
            EXPECT_EQ(FindInText(text, f, from, 0, TFindOptions{}),
                      QStringView(text).indexOf(f, from, Qt::CaseInsensitive))
                << find << " from " << from;
        }
    }
}

TEST(EditorText, SortKeepsTheFirstOfEqualLinesTrimmed) {
    // Sorted as a German user's program sorts.
    const QLocale before;
    // Has to come before the first sort. The checks below are EXPECT, which go on after a failure;
    // an ASSERT would return early and leave the German locale to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SortAndRemoveDuplicates(u"b\nA\na\n\n B \n"), "A\nb\n");
    // An umlaut is a real difference, so Apfel and Äpfel both stay, while zebra goes as a copy of
    // the earlier Zebra.
    EXPECT_EQ(SortAndRemoveDuplicates(u"Zebra\nÄpfel\nApfel\nzebra"), "Apfel\nÄpfel\nZebra\n");
    EXPECT_EQ(SortAndRemoveDuplicates(u"  \n\n"), "");
    QLocale::setDefault(before);
}

TEST(EditorText, SortsManyLinesOnBothCoresLikeOnOne) {
    QString text;
    // 7919 and 20000 share no factor, so the first 20,000 turns give each number from 0 to 19,999
    // once and the last 10,000 only repeat some of them. That is why 20,000 lines must be left.
    for (int i = 0; i < 30000; ++i)
        text += QStringLiteral("Eintrag %1\n").arg((i * 7919) % 20000);
    const QString sorted = SortAndRemoveDuplicates(text);
    EXPECT_EQ(EditorLineCount(sorted), 20000);
    // The numbers sort as text, so 10 follows 1 directly, ahead of 2.
    EXPECT_TRUE(sorted.startsWith("Eintrag 0\nEintrag 1\nEintrag 10\n"));
}

namespace {

// Sorting the plain way: every line's collator key of its case folded text, a stable
// sort, and of lines with equal keys the first one.
QString SortedWithQCollator(QStringView AText) {
    struct TLine {
        QString Text;
        QCollatorSortKey Key;
    };
    // Built without a locale, a QCollator takes the default one of that moment, so the caller must
    // set the locale first.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<TLine> lines;
    for (QString line : AText.toString().split(u'\n')) {
        // Control characters and spaces go from both ends.
        while (!line.isEmpty() && line.front().unicode() <= 0x20)
            line.remove(0, 1);
        // QString::trimmed would not match this: it also takes Unicode spaces such as the no-break
        // space, and it leaves a zero character in place.
        while (!line.isEmpty() && line.back().unicode() <= 0x20)
            line.chop(1);
        if (!line.isEmpty())
            lines.push_back({line, collator.sortKey(line.toCaseFolded())});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TLine& a, const TLine& b) { return a.Key.compare(b.Key) < 0; });
    QString sorted;
    const TLine* last = nullptr;
    for (const TLine& line : lines) {
        // After sorting, equal keys are neighbours, so a look at the line before is enough to find
        // duplicates.
        if (!last || last->Key.compare(line.Key) != 0)
            sorted += line.Text + u'\n';
        last = &line;
    }
    return sorted;
}

// Lines of pieces where the collators differ: umlauts, ß and ẞ, accents precomposed and
// combining (also in an order to be normalised), Turkish i, letters outside the 16-bit range,
// digits, punctuation, tabs and zero characters inside; blank lines, and copies of earlier lines in
// other letter case.
QString RandomLines(int ACount, std::mt19937& ARandom) {
    const QStringList pieces = {
        "a",     "A",     "b",      "B", "z",      "Z",       "ä",      "Ä",
        "ö",     "Ö",     "ü",      "Ü", "ß",      "ẞ",       "ss",     "SS",
        "s",     "ſ",     "e",      "é", "É",      "e\u0301", "i",      "I",
        "ı",     "İ",     "\u212A", "k", "𐐀",      "𐐨",       "𝐀",      "1",
        "2",     "10",    " ",      "-", ",",      ".",       "\t",     QString(QChar(0)),
        "Æ",     "æ",     "ø",      "å", "\u0302", "\u0323",  "Straße", "STRASSE",
        "Apfel", "Äpfel", "Zebra",  "ว", "เ",      "ア",      "あ",     "µ",
        "Ÿ",     "ÿ",     "Ω",
    };
    // Gives 0 to n - 1, both included, so n must be at least 1.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(ARandom); };
    QStringList lines;
    for (int i = 0; i < ACount; ++i) {
        QString line;
        switch (pick(8)) {
        case 0: // blank
            line = QStringList{"", " ", "\t ", "  "}[pick(4)];
            break;
        case 1: // an earlier line, other letter case, spaces around
            if (!lines.isEmpty()) {
                line = lines[pick(static_cast<int>(lines.size()))];
                // toUpper makes SS of ß, so a copy can differ from its source in more than letter
                // case.
                line = pick(2) ? line.toUpper() : line.toLower();
                line = QString(pick(3), u' ') + line + QString(pick(3), u' ');
                break;
            }
            // Reached only while there is no earlier line to copy; a fresh line is made instead.
            [[fallthrough]];
        default:
            for (int n = 1 + pick(6); n > 0; --n)
                line += pieces[pick(static_cast<int>(pieces.size()))];
        }
        lines += line;
    }
    return lines.join(u'\n');
}

} // namespace

TEST(EditorText, SortsAsTheCollatorOfTheUsersLanguage) {
#ifdef _WIN32
    // QCollator on Windows compares the system's byte keys as UTF-16 text, which orders
    // them otherwise than the system itself does; the editor keeps the system's order.
    GTEST_SKIP() << "QCollator's sort keys on Windows do not follow the system's order";
#endif
    const QLocale before;
    // About one line in eight is blank on purpose, so 30,000 lines leave some 26,000 with text,
    // still above the 20,000.
    const struct {
        QLocale locale;
        int lines; // more than 20,000: both cores sort
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), 3000},
        {QLocale::c(), 3000},
        {QLocale(QLocale::Swedish, QLocale::Sweden), 3000},
        {QLocale(QLocale::Turkish, QLocale::Turkey), 3000},
        {QLocale(QLocale::Thai, QLocale::Thailand), 3000},
        {QLocale(QLocale::Japanese, QLocale::Japan), 3000},
        {QLocale(QLocale::German, QLocale::Germany), 30000},
        {QLocale::c(), 30000},
    };
    // The fixed seed lets a failure be repeated with the same build. The generator runs on through
    // the cases, so reordering them changes their texts.
    std::mt19937 random(20240601);
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        const QString text = RandomLines(c.lines, random);
        const QString sorted = SortAndRemoveDuplicates(text);
        EXPECT_EQ(sorted, SortedWithQCollator(text))
            << c.locale.name().toStdString() << " " << c.lines;
    }
    QLocale::setDefault(before);
}

TEST(EditorText, NewFilesAreNumberedFromOne) {
    TempDir temp;
    EXPECT_EQ(NextNewFilename(temp.folder()), temp.folder() + "Datei001.txt");
    temp.write("Datei001.txt", "a");
    temp.write("Datei002.txt", "a");
    EXPECT_EQ(NextNewFilename(temp.folder()), temp.folder() + "Datei003.txt");
    // Three digits are the least width, not a limit: with 001 to 999 taken, the next name has
    // four.
    for (int k = 3; k <= 999; ++k)
        temp.write(QStringLiteral("Datei%1.txt").arg(k, 3, 10, QLatin1Char('0')), "a");
    EXPECT_EQ(NextNewFilename(temp.folder()), temp.folder() + "Datei1000.txt");
}

TEST(EditorText, TheDataFilesLinesAsTheEditorShowsThem) {
    TempDir temp;
    const QString path = temp.write("Liste.txt", "Titel\r\n\r\n  Brot \r\nMilch\r\n\r\n");
    TDatendatei datei(path);
    const QString text = EditorTextOf(datei);
    EXPECT_EQ(text, "Brot\nMilch\n");
    EXPECT_FALSE(SameLines(text, datei)) << "the blank lines around went";
    // The file's entries are blank, Brot, Milch, blank. Here the first \n is the leading blank
    // line and the last one the closing blank line, which makes four lines as well.
    EXPECT_TRUE(SameLines(u"\nBrot\nMilch\n\n", datei));
    EXPECT_FALSE(SameLines(u"\nBrot\nMilch\n", datei)) << "one line less";
    EXPECT_FALSE(SameLines(u"\nbrot\nMilch\n\n", datei)) << "letter case counts";
    // The title never shows, a blank line between entries stays, and a last line without a line
    // end gets one. The umlauts are single bytes in the file; the literal is split before the e,
    // which would otherwise be read as a further hex digit of \xdf.
    const struct {
        const char* File;
        const char* Text;
    } more[] = {
        {"Titel\r\n", ""},
        {"Titel\r\n \r\n\r\n", ""},
        {"Titel\r\nGr\xfc\xdf"
         "e\r\n\r\n\xe9t\xe9",
         "Grüße\n\nété\n"},
        {"Titel\nx", "x\n"},
    };
    for (const auto& c : more) {
        const QString other = temp.write("Andere.txt", c.File);
        EXPECT_EQ(EditorTextOf(TDatendatei(other)), QString::fromUtf8(c.Text)) << c.File;
    }
    // A closing line end finishes its line and does not begin another, so both texts count 2.
    EXPECT_EQ(EditorLineCount(u"a\nb"), 2);
    EXPECT_EQ(EditorLineCount(u"a\nb\n"), 2);
    EXPECT_EQ(EditorLineCount(u""), 0);
}
