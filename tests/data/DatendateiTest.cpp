#include "data/DataFileParser.h"
#include "data/DatendateiC.h"
#include "data/SettingsC.h"
#include "data/SortUtilsC.h"
#include "data/TextCodec.h"
#include "support/QtPrinters.h"
#include "support/RandomText.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

using namespace Kelvaro;

namespace {

QStringList texts(const TDatensatzDynArray& a) {
    QStringList out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i].TextCaseSensitive;
    return out;
}

QList<int> indexes(const TDatensatzDynArray& a) {
    QList<int> out;
    for (int i = 0; i < a.size(); ++i)
        out << a[i].Index;
    return out;
}

QStringList lines(const TDatendatei& d) {
    QStringList out;
    for (int i = 0; i < d.LineCount(); ++i)
        out << d.Line(i);
    return out;
}

// Loads a data file written from the given bytes.
struct Loaded {
    TempDir dir;
    QString path;
    TDatendatei d;
    explicit Loaded(const QByteArray& bytes, const QString& name = "Telefon.txt") {
        path = dir.write(name, bytes);
        EXPECT_TRUE(d.LoadFile(path)) << d.LastErrorString.toStdString();
    }
};

std::shared_ptr<TRetryPolicy> countingPolicy(int* pauses) {
    auto p = std::make_shared<TRetryPolicy>();
    p->Sleep = [pauses](std::chrono::milliseconds) { ++*pauses; };
    return p;
}

} // namespace

TEST(Datendatei, FileFormatCases) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString titel;
        QStringList lines;
        QStringList fileOrder;
        QList<int> indexes;
    };
    const Case cases[] = {
        {"empty file", "", "", {}, {}, {}},
        {"title only", "Titel\r\n", "Titel", {}, {}, {}},
        {"case duplicates",
         "T\r\nApfel\r\napfel\r\nAPFEL\r\n",
         "T",
         {"Apfel", "apfel", "APFEL"},
         {"Apfel"},
         {0}},
        {"blank lines count", "T\n\nA\n  \nB", "T", {"", "A", "", "B"}, {"A", "B"}, {1, 3}},
        {"trimming and breaks",
         " \tT \r\n  a b\t\rc\x01\n",
         "T",
         {"a b", "c"},
         {"a b", "c"},
         {0, 1}},
        {"final break adds no line, a blank line does",
         "T\r\nA\r\n\r\n",
         "T",
         {"A", ""},
         {"A"},
         {0}},
    };
    for (const Case& c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.d.Titel(), c.titel) << c.name;
        EXPECT_EQ(lines(l.d), c.lines) << c.name;
        EXPECT_EQ(texts(l.d.GetList(false)), c.fileOrder) << c.name;
        EXPECT_EQ(indexes(l.d.GetList(false)), c.indexes) << c.name;
        EXPECT_EQ(l.d.Count(), c.fileOrder.size()) << c.name;
        EXPECT_FALSE(l.d.IsUpdated);
    }
    Loaded empty("");
    EXPECT_EQ(empty.d.TitelCheckString(), "(Kein Titel)");
    EXPECT_EQ(empty.d.GetItemString("*"), "*(Kein Titel) (0)");
}

TEST(Datendatei, SortedOrderIsUtf16CodeUnitOrder) {
    const QString beyond = QString::fromUcs4(U"\U0001F600x");
    const QString privateUse = QString(QChar(0xE000)) + "y";
    Loaded l(("T\n" + QString::fromUtf8("Zebra\nÄpfel\napfel\nzebra\n") + privateUse + "\n" +
              beyond + "\n")
                 .toUtf8());
    // Zebra, apfel, Äpfel: capitals first, umlauts after z; U+1F600 is a surrogate pair
    // in UTF-16 and so comes before U+E000.
    EXPECT_EQ(texts(l.d.GetList(true)),
              QStringList({"Zebra", "apfel", QString::fromUtf8("Äpfel"), beyond, privateUse}));
    EXPECT_EQ(l.d.Items(0, true).TextCaseSensitive, "Zebra");
    EXPECT_EQ(l.d.Items(0, false).TextCaseSensitive, "Zebra");
    EXPECT_EQ(l.d.Items(1, false).TextCaseSensitive, QString::fromUtf8("Äpfel"));
    const TDatensatz outside = l.d.Items(5, true);
    EXPECT_EQ(outside.Index, 0);
    EXPECT_TRUE(outside.TextCaseSensitive.isEmpty());
}

TEST(Datendatei, SortAgreesWithQStringOrderOnRandomTexts) {
    QRandomGenerator rng(11);
    const char32_t alphabet[] = {U'a', U'B',      U'z',      U'ä',          U'Ä',          U'ß',
                                 U'1', U'\uE000', U'\uFFFD', U'\U0001F600', U'\U00010000', U'~'};
    QStringList all;
    QByteArray file = "T\n";
    for (int i = 0; i < 2000; ++i) {
        QString s;
        const int n = rng.bounded(1, 6);
        for (int k = 0; k < n; ++k)
            s += QString::fromUcs4(&alphabet[rng.bounded(12)], 1);
        file += s.toUtf8() + "\n";
    }
    TempDir dir;
    TDatendatei d(dir.write("r.txt", file));
    std::vector<TDatensatz> plain;
    for (int i = 0; i < d.Count(); ++i)
        plain.push_back(d.GetList(false)[i]);
    SortDatensatzDynArray(plain, 0, static_cast<int>(plain.size()) - 1);
    const TDatensatzDynArray sorted = d.GetList(true);
    ASSERT_EQ(sorted.size(), static_cast<int>(plain.size()));
    for (int i = 0; i < sorted.size(); ++i)
        ASSERT_EQ(sorted[i], plain[static_cast<std::size_t>(i)]) << i;
}

TEST(Datendatei, EditsFollowTheirRules) {
    Loaded l("Alt\r\napfel\r\nbirne\r\n\r\nkirsche\r\nbirne\r\n");
    TDatendatei& d = l.d;
    EXPECT_EQ(d.IndexOf("BIRNE"), 1);
    EXPECT_EQ(d.IndexOf(" birne"), -1); // not trimmed

    EXPECT_FALSE(d.New("  "));
    EXPECT_FALSE(d.New("Apfel"));
    EXPECT_FALSE(d.New("Apfel ")); // the entry is the trimmed text
    EXPECT_TRUE(d.New("  Dattel "));
    EXPECT_EQ(d.Line(5), "  Dattel "); // the line keeps the text as given
    EXPECT_EQ(d.GetList(false)[d.IndexOf("dattel")].TextCaseSensitive, "Dattel");

    EXPECT_FALSE(d.Change("apfel", "apfel"));
    EXPECT_FALSE(d.Change("apfel", "Birne")); // another entry has that text
    EXPECT_FALSE(d.Change("apfel", "\tBirne "));
    EXPECT_FALSE(d.Change("feige", "Feige"));
    EXPECT_FALSE(d.Change("apfel", "   "));  // an entry never becomes blank
    EXPECT_TRUE(d.Change("apfel", "Apfel")); // only the case changes: allowed
    EXPECT_EQ(d.GetList(false)[0].Index, 0);
    EXPECT_EQ(d.GetList(false)[0].TextCaseSensitive, "Apfel");

    // The repeated line stays and becomes an entry again at the next load.
    EXPECT_TRUE(d.Delete("birne"));
    EXPECT_FALSE(d.Delete("feige"));
    EXPECT_EQ(lines(d), QStringList({"Apfel", "", "kirsche", "birne", "  Dattel "}));
    EXPECT_EQ(indexes(d.GetList(false)), QList<int>({0, 2, 4}));
    EXPECT_EQ(texts(d.GetList(true)), QStringList({"Apfel", "Dattel", "kirsche"}));

    EXPECT_FALSE(d.SetTitel("Neu", false));
    EXPECT_EQ(d.Titel(), "Neu");
    EXPECT_TRUE(d.SetTitel("Neuer", true)); // the old title becomes the last entry
    EXPECT_EQ(d.Line(d.LineCount() - 1), "Neu");
    d.SetTitel("", false);
    EXPECT_FALSE(d.SetTitel("X", true)); // empty old title: nothing added

    ASSERT_TRUE(d.SaveFile());
    TDatendatei again(l.path);
    EXPECT_EQ(again.Titel(), "X");
    EXPECT_EQ(texts(again.GetList(false)),
              QStringList({"Apfel", "kirsche", "birne", "Dattel", "Neu"}));
}

TEST(Datendatei, HandedOutArraysNeverChange) {
    Loaded l("T\nc\na\nb\n");
    const TDatensatzDynArray before = l.d.GetList(true);
    const TDatensatzDynArray beforeFile = l.d.GetList(false);
    ASSERT_TRUE(l.d.New("d"));
    ASSERT_TRUE(l.d.Change("a", "z"));
    ASSERT_TRUE(l.d.Delete("b"));
    EXPECT_EQ(texts(before), QStringList({"a", "b", "c"}));
    EXPECT_EQ(indexes(beforeFile), QList<int>({0, 1, 2}));
    EXPECT_EQ(texts(beforeFile), QStringList({"c", "a", "b"}));
    EXPECT_EQ(texts(l.d.GetList(true)), QStringList({"c", "d", "z"}));
    l.d.Clear();
    EXPECT_EQ(texts(before), QStringList({"a", "b", "c"}));
}

TEST(Datendatei, SaveWritesWindows1252OrUtf8WithMarkAndKeepsABackup) {
    TempDir dir;
    const QByteArray original = "\xEF\xBB\xBFTitel\r\n" + QString::fromUtf8("Müller\r\n").toUtf8();
    const QString path = dir.write("Telefon.txt", original);
    TDatendatei d(path);
    ASSERT_TRUE(d.SaveFile());
    EXPECT_EQ(dir.read("Telefon.txt"), QByteArray("Titel\r\nM\xFCller\r\n"));
    EXPECT_EQ(dir.read("Telefon.bak"), original);

    // A character Windows-1252 lacks: the whole file goes to UTF-8 with a mark.
    ASSERT_TRUE(d.New(QString::fromUtf8("Łukasz")));
    ASSERT_TRUE(d.SaveFile());
    EXPECT_EQ(dir.read("Telefon.txt"),
              "\xEF\xBB\xBF" + QString::fromUtf8("Titel\r\nMüller\r\nŁukasz\r\n").toUtf8());
    EXPECT_EQ(dir.read("Telefon.bak"), QByteArray("Titel\r\nM\xFCller\r\n"));
    EXPECT_EQ(d.FileDateTime(), DurableFile::ModificationTime(path));
}

// Whatever title and entries a data file holds, saving it and loading it again gives
// back the same title and lines: Windows-1252 is written only when its bytes cannot be
// taken for a byte-order mark, RTF or UTF-8.
TEST(Datendatei, SaveThenLoadGivesTheSameTitleAndLines) {
    struct Case {
        QString titel;
        QStringList entries;
    };
    QList<Case> cases = {
        {QString::fromUtf8("ÿþListe"), {"a"}},
        {QString::fromUtf8("þÿ"), {}},
        {QString::fromUtf8("ï»¿Liste"), {"b"}},
        {"{\\rtf1 Liste", {"c"}},
        {"{\\r", {}},
        {"Liste", {QString::fromUtf8("Ã¤"), "x"}},
        {"", {QString::fromUtf8("Ã¤")}},
        {"Liste", {QString::fromUtf8("Ã¤"), QString::fromUtf8("Müller")}},
    };
    QRandomGenerator rng(20240610);
    for (int i = 0; i < 300; ++i) {
        Case c{RandomText(rng, 4), {}};
        for (int n = static_cast<int>(rng.bounded(4)); n > 0; --n)
            c.entries << RandomText(rng, 4);
        cases << c;
    }
    TempDir dir;
    const QString path = dir.path("Runde.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titel.toStdString());
        ASSERT_TRUE(writeFileBytes(path, "T\r\n"));
        TDatendatei d(path);
        d.SetTitel(c.titel, false);
        for (const QString& e : c.entries)
            d.New(e);
        ASSERT_TRUE(d.SaveFile());
        TDatendatei again(path);
        ASSERT_EQ(again.LastErrorString, "");
        EXPECT_EQ(again.Titel(), d.Titel());
        EXPECT_EQ(lines(again), lines(d));
        // Loaded from the file, the texts as typed may be kept as case bits only: saved
        // once more, they come back the same.
        ASSERT_TRUE(again.SaveFile());
        TDatendatei third(path);
        EXPECT_EQ(third.Titel(), d.Titel());
        EXPECT_EQ(lines(third), lines(d));
    }
}

// The editor's whole-text save: a new file without a backup, an existing one with its
// previous version in ".bak"; the lines are written as given.
TEST(Datendatei, WholeTextSaveKeepsABackupAndReadsBack) {
    TempDir dir;
    const QString path = dir.path("Datei001.txt");
    const QStringList first = {"  eins", "", QString::fromUtf8("Ã¤")};
    ASSERT_EQ(SaveDatendateiText(path, "Neu", first), SaveResult::Saved);
    EXPECT_FALSE(QFileInfo::exists(dir.path("Datei001.bak")));
    TDatendatei d(path);
    EXPECT_EQ(d.Titel(), "Neu");
    EXPECT_EQ(lines(d), QStringList({"eins", "", QString::fromUtf8("Ã¤")}));

    const QByteArray before = dir.read("Datei001.txt");
    ASSERT_EQ(SaveDatendateiText(path, "Zwei", {"x"}), SaveResult::Saved);
    EXPECT_EQ(dir.read("Datei001.bak"), before);
    EXPECT_EQ(dir.read("Datei001.txt"), QByteArray("Zwei\r\nx\r\n"));
}

TEST(Datendatei, RtfFileBecomesItsParagraphsAndPlainTextAfterSave) {
    TempDir dir;
    const QString path = dir.write(
        "r.txt", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Rezepte\\par K\\'e4se\\par Brot\\par}");
    TDatendatei d(path);
    ASSERT_EQ(d.LastErrorString, "");
    EXPECT_EQ(d.Titel(), "Rezepte");
    EXPECT_EQ(texts(d.GetList(false)), QStringList({QString::fromUtf8("Käse"), "Brot"}));
    ASSERT_TRUE(d.SaveFile());
    EXPECT_EQ(dir.read("r.txt"), QByteArray("Rezepte\r\nK\xE4se\r\nBrot\r\n"));
}

TEST(Datendatei, ReadOnlyFileIsSavedAndLeftWritable) {
    TempDir dir;
    const QString path = dir.write("a.txt", "T\r\nx\r\n");
    setReadOnly(path, true);
    TDatendatei d(path);
    ASSERT_TRUE(d.New("y"));
    ASSERT_TRUE(d.SaveFile());
    EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner);
    EXPECT_EQ(dir.read("a.txt"), QByteArray("T\r\nx\r\ny\r\n"));
}

TEST(Datendatei, SymbolicLinkStaysALink) {
#ifdef _WIN32
    GTEST_SKIP() << "a link made here is a shortcut file of its own";
#endif
    TempDir dir;
    const QString target = dir.write("ziel.txt", "T\r\nx\r\n");
    const QString link = dir.path("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    TDatendatei d(link);
    ASSERT_TRUE(d.New("y"));
    ASSERT_TRUE(d.SaveFile());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(dir.read("ziel.txt"), QByteArray("T\r\nx\r\ny\r\n"));
}

TEST(Datendatei, UnwritableFileFailsAfterEveryAttemptAndKeepsTheBackup) {
    TempDir dir;
    const QString path = dir.write("a.txt", "T\r\nalt\r\n");
    TDatendatei d(path);
    ASSERT_TRUE(d.New("neu"));
    Unwritable lock(path);
    if (!lock.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    int pauses = 0;
    d.SetRetryPolicy(countingPolicy(&pauses));
    EXPECT_FALSE(d.SaveFile());
    EXPECT_EQ(pauses, 100); // 101 attempts, a pause between each two
    EXPECT_EQ(d.LastErrorString,
              QString("Die Datendatei \"%1\" konnte nicht gespeichert werden!").arg(path));
    EXPECT_EQ(dir.read("a.bak"), QByteArray("T\r\nalt\r\n"));
    EXPECT_EQ(dir.read("a.txt"), QByteArray("T\r\nalt\r\n"));

    // Without a policy of its own a data file tries as the program does: 101 times,
    // 10 ms apart.
    EXPECT_EQ(TRetryPolicy::Default().Attempts, 101);
    EXPECT_EQ(TRetryPolicy::Default().Pause, std::chrono::milliseconds(10));
}

TEST(Datendatei, BackupThatCannotBeWrittenStopsTheSave) {
    TempDir dir;
    const QString path = dir.write("a.txt", "T\r\nalt\r\n");
    dir.write("a.bak", "vorher");
    TDatendatei d(path);
    ASSERT_TRUE(d.New("neu"));
    Unwritable lock(dir.path("a.bak"));
    if (!lock.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    int pauses = 0;
    d.SetRetryPolicy(countingPolicy(&pauses));
    EXPECT_FALSE(d.SaveFile());
    EXPECT_EQ(
        d.LastErrorString,
        QString("Die Backupdatei \"%1\" konnte nicht gespeichert werden!").arg(dir.path("a.bak")));
    EXPECT_EQ(dir.read("a.txt"), QByteArray("T\r\nalt\r\n"));
}

TEST(Datendatei, BadInputEndsInTheMessageAndLeavesTheObject) {
    TempDir dir;
    QDir().mkpath(dir.path("ordner.txt"));
    const QString unreadable = dir.write("zu.txt", "T\r\nx\r\n");
    const QString binary = dir.write("bin.txt", QByteArray("T\r\n\x01\x02\0\x03", 7));
    const QString utf16NoMark = dir.write("u16.txt", QByteArray("T\0\r\0\n\0x\0", 8));

    Loaded l("Vorher\r\neintrag\r\n");
    struct Case {
        QString path;
        const char* message;
    };
    QList<Case> cases = {
        {dir.path("fehlt.txt"), "Die Datendatei \"%1\" existiert nicht!"},
        {dir.path("ordner.txt"), "Die Datendatei \"%1\" existiert nicht!"},
        {binary, "Die Datendatei \"%1\" konnte nicht geladen werden!"},
        {utf16NoMark, "Die Datendatei \"%1\" konnte nicht geladen werden!"},
    };
    if (permissionsCanDenyReading()) {
        QFile::setPermissions(unreadable, QFile::WriteOwner);
        cases.append({unreadable, "Die Datendatei \"%1\" konnte nicht geladen werden!"});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(l.d.LoadFile(c.path)) << c.path.toStdString();
        EXPECT_EQ(l.d.LastErrorString, QString(c.message).arg(c.path));
        EXPECT_EQ(l.d.Titel(), "Vorher");
        EXPECT_EQ(l.d.Count(), 1);
        EXPECT_EQ(l.d.Filename(), l.path);
    }
}

TEST(Datendatei, TenMegabyteLineLoads) {
    TempDir dir;
    QByteArray big = "T\r\n" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nkurz\r\n";
    TDatendatei d(dir.write("big.txt", big));
    ASSERT_EQ(d.LastErrorString, "");
    EXPECT_EQ(d.Count(), 2);
    std::string room;
    EXPECT_EQ(d.GetList(false).textCaseSensitive(0, room).size(), 10u * 1024 * 1024);
}

TEST(Datendatei, UpdateSeesOutsideChanges) {
    TempDir dir;
    const QString path = dir.write("a.txt", "T\r\nx\r\n");
    TDatendatei d(path);
    EXPECT_FALSE(d.Update()); // nothing happened

    // Touched, same text: re-read, not changed, new time taken.
    const std::int64_t before = d.FileDateTime();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(d.Update());
    EXPECT_FALSE(d.IsUpdated);
    EXPECT_NE(d.FileDateTime(), before);

    dir.write("a.txt", "T\r\nx\r\ny\r\n");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(d.Update());
    EXPECT_TRUE(d.IsUpdated);
    EXPECT_EQ(d.Count(), 2);

    QFile::remove(path);
    EXPECT_TRUE(d.Update());
    EXPECT_TRUE(d.IsUpdated);
    EXPECT_EQ(d.Filename(), "");
    EXPECT_EQ(d.Count(), 0);
}

TEST(Datendatei, AssignAndIdent) {
    Loaded l("T\r\na\r\n\r\nb\r\n");
    TDatendatei copy;
    copy.Assign(&l.d);
    EXPECT_TRUE(copy.Ident(l.d));
    EXPECT_EQ(copy.Filename(), l.d.Filename());
    ASSERT_TRUE(l.d.New("c"));
    EXPECT_FALSE(copy.Ident(l.d));
    EXPECT_EQ(copy.Count(), 2);
    ASSERT_TRUE(l.d.Delete("c"));
    EXPECT_TRUE(copy.Ident(l.d)); // same title, same lines
    copy.SetTitel("Anders", false);
    EXPECT_FALSE(copy.Ident(l.d));
}

TEST(Datendatei, TextReadInPiecesGivesTheSameLinesAndEntries) {
    // Short reads put piece ends everywhere: inside CR LF, inside a UTF-8 sequence,
    // inside the title.
    struct Case {
        QByteArray bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"Titel\r\nb\r\nA\r\n\r\n  a  \r\nZ\rneu\n", false},
        {"Gr\xC3\xBC\xC3\x9F"
         "e\r\n\xC4\xB0stanbul\r\nSTRASSE\r\nstra\xC3\x9F"
         "e\r\n\xC3\x84pfel\r\n",
         true},
        {"T\r\n\xC4pfel\r\n\xE4pfel\r\n\x80uro\r\n", false},
        {"nur Titel", false},
        {"T\r\n", false},
    };
    const auto linesOf = [](const ParsedDataFile& p) {
        std::vector<std::string> out;
        std::string room;
        p.Store->forEachLine([&](LineId line) { out.emplace_back(p.Store->lineText(line, room)); });
        return out;
    };
    for (const Case& c : cases) {
        const std::string_view text(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
        const std::optional<ParsedDataFile> whole = ParseDataFileText(text, c.utf8);
        ASSERT_TRUE(whole);
        for (std::size_t piece : {1, 2, 3, 5}) {
            const ReadPiece read = [&](std::size_t offset, char* to,
                                       std::size_t n) -> std::optional<std::size_t> {
                n = std::min({n, piece, text.size() - offset});
                std::memcpy(to, text.data() + offset, n);
                return n;
            };
            const std::optional<ParsedDataFile> p = ParseDataFile(
                read, text.size(), static_cast<std::size_t>(c.bytes.size()) + 1, c.utf8);
            ASSERT_TRUE(p) << c.bytes.toStdString() << " in pieces of " << piece;
            EXPECT_EQ(p->Titel, whole->Titel);
            EXPECT_EQ(linesOf(*p), linesOf(*whole));
            EXPECT_EQ(p->FileOrder, whole->FileOrder);
            EXPECT_EQ(p->Sorted, whole->Sorted);
            for (LineId line : p->FileOrder)
                EXPECT_EQ(p->Store->entryIc(line), whole->Store->entryIc(line));
        }
    }
}

TEST(Datendatei, FileThatChangesBetweenItsTwoReadsIsNotLoaded) {
    // The first read found fewer lines, or valid UTF-8, than the second one gets.
    const std::string grown = "T\r\na\r\nb\r\nc\r\n";
    const std::string broken = "T\r\nGr\xFC\xDF"
                               "e\r\n";
    struct Case {
        const std::string& text;
        std::size_t maxLines;
        bool utf8;
    };
    // Read in one piece and in two halves on two threads: there each half alone fits the
    // lines found, only both together do not.
    ParseOptions halves;
    halves.TwoHalvesFrom = 0;
    halves.Cores = 2;
    for (const ParseOptions& options : {ParseOptions{}, halves}) {
        for (const Case& c : {Case{grown, 3, false}, Case{broken, 3, true}}) {
            const ReadPiece read = [&](std::size_t offset, char* to,
                                       std::size_t n) -> std::optional<std::size_t> {
                n = std::min(n, c.text.size() - offset);
                std::memcpy(to, c.text.data() + offset, n);
                return n;
            };
            EXPECT_FALSE(ParseDataFile(read, c.text.size(), c.maxLines, c.utf8, options)) << c.text;
        }
        // A read that fails ends the load too, in either half.
        for (const std::size_t failFrom : {0, 6}) {
            const ReadPiece failing = [&](std::size_t offset, char* to,
                                          std::size_t n) -> std::optional<std::size_t> {
                if (offset >= failFrom)
                    return std::nullopt;
                n = std::min(n, failFrom - offset);
                std::memcpy(to, grown.data() + offset, n);
                return n;
            };
            EXPECT_FALSE(ParseDataFile(failing, grown.size(), 5, false, options)) << failFrom;
        }
    }
}

namespace {

// A random data file's text that lets two halves disagree where they can: a pool of
// words, each line one in random letter case (duplicates within and across the halves),
// with letters whose lower case is longer (UTF-8) or lies in 0x80..0x9F (Windows-1252);
// blank and empty lines, blanks around texts, all three line breaks mixed, now and then
// a line far longer than the rest, and sometimes no break at the end.
std::string randomDataText(QRandomGenerator& rng, bool utf8, int lines, int words = 12) {
    static const char16_t both[] = u"aBz\u00C4\u00E4\u00DF\u00C9 1\u0160\u0153\u0178\u20AC\u017E";
    static const char16_t utf8Only[] = u"\u0130\u1E9E\u03A3\uFF21";
    const auto encoded = [utf8](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::string out;
        if (utf8)
            out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        else
            AppendWindows1252(std::string_view(bytes.constData(), bytes.size()), out);
        return out;
    };
    std::vector<QString> pool;
    for (int i = 0; i < words; ++i) {
        QString word;
        for (int n = rng.bounded(1, 7); n > 0; --n) {
            if (utf8 && rng.bounded(5) == 0)
                word += rng.bounded(5) == 0 ? QStringLiteral("\U0001F600")
                                            : QChar(utf8Only[rng.bounded(4)]);
            else
                word += QChar(both[rng.bounded(14)]);
        }
        pool.push_back(word + QString::number(i));
    }
    static const char* const breaks[] = {"\r\n", "\n", "\r"};
    std::string text = encoded(QStringLiteral("T\u00EDtel"));
    for (int i = 0; i < lines; ++i) {
        text += breaks[rng.bounded(3)];
        switch (rng.bounded(12)) {
        case 0:
            break; // an empty line
        case 1:
            text += " \t ";
            break;
        case 2:
            if (rng.bounded(static_cast<quint32>(lines)) < 2) { // two in a file, about
                text += encoded(QString(rng.bounded(200, 2000), QChar(u'\u00E9')));
                break;
            }
            [[fallthrough]];
        default: {
            QString word = pool[rng.bounded(static_cast<quint32>(pool.size()))];
            for (QChar& c : word)
                if (!c.isSurrogate() && rng.bounded(2) == 0)
                    c = c.isUpper() ? c.toLower() : c.toUpper();
            text += encoded(rng.bounded(3) == 0 ? " " + word + "\t" : word);
        }
        }
    }
    if (rng.bounded(2) == 0)
        text += breaks[rng.bounded(3)];
    return text;
}

// Everything a parse gives, line by line.
void expectSameParse(const ParsedDataFile& a, const ParsedDataFile& b) {
    ASSERT_EQ(a.Titel, b.Titel);
    ASSERT_EQ(a.Store->lineCount(), b.Store->lineCount());
    std::string roomA, roomB;
    for (LineId line = 0; line < a.Store->lineCount(); ++line) {
        ASSERT_EQ(a.Store->entryCs(line, roomA), b.Store->entryCs(line, roomB)) << "line " << line;
        ASSERT_EQ(a.Store->entryIc(line), b.Store->entryIc(line)) << "line " << line;
        ASSERT_EQ(a.Store->lineText(line, roomA), b.Store->lineText(line, roomB))
            << "line " << line;
    }
    ASSERT_EQ(a.FileOrder, b.FileOrder);
    ASSERT_EQ(a.Sorted, b.Sorted);
}

} // namespace

TEST(Datendatei, TwoHalvesOnTwoThreadsGiveWhatOneThreadGives) {
    ParseOptions oneThread;
    oneThread.TwoHalvesFrom = std::numeric_limits<std::size_t>::max();
    ParseOptions halves;
    halves.TwoHalvesFrom = 0;
    halves.Cores = 2;
    int split = 0, parsed = 0;
    // The second half starts near every byte of small texts and near a few bytes of a
    // big one, which parts its entries and sorts them on two threads too; some texts are
    // read in short pieces, which end inside CR LF and inside characters.
    const auto compare = [&](const std::string& text, bool utf8, std::size_t splits, quint32 seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << text.size() << " bytes");
        const std::optional<ParsedDataFile> whole = ParseDataFileText(text, utf8, oneThread);
        ASSERT_TRUE(whole);
        TTextSurvey survey;
        survey.Add(text);
        survey.Finish();
        const bool shortReads = seed % 3 == 0;
        const ReadPiece read = [&](std::size_t offset, char* to,
                                   std::size_t n) -> std::optional<std::size_t> {
            n = std::min(n, text.size() - std::min(offset, text.size()));
            if (shortReads)
                n = std::min(n, 1 + offset * 7919 % 13);
            std::memcpy(to, text.data() + offset, n);
            return n;
        };
        QRandomGenerator rng(seed);
        for (std::size_t i = 0; i <= splits; ++i) {
            halves.SplitNear =
                splits >= text.size() ? i : rng.bounded(static_cast<quint32>(text.size() + 1));
            const std::optional<ParsedDataFile> p =
                ParseDataFile(read, text.size(), survey.Lines(), utf8, halves);
            ASSERT_TRUE(p) << "split near " << *halves.SplitNear;
            SCOPED_TRACE(testing::Message() << "split near " << *halves.SplitNear);
            expectSameParse(*whole, *p);
            if (HasFatalFailure())
                return;
            ++parsed;
            split += p->Store->blocks().size() == 2;
        }
    };
    QRandomGenerator rng(4711);
    for (int round = 0; round < 150; ++round) {
        const quint32 seed = rng.generate();
        QRandomGenerator text(seed);
        const bool utf8 = round % 2 == 1;
        const std::string t = randomDataText(text, utf8, static_cast<int>(text.bounded(0, 25)));
        compare(t, utf8, t.size() < 150 ? t.size() : 30, seed);
        if (HasFatalFailure())
            return;
    }
    // Fixed cases: only a title, tiny files, a break at the middle byte.
    for (const char* t :
         {"", "T", "T\r\n", "T\r", "T\na", "T\r\na\r\nA", "T\r\n\r\n\r\n", "T\n\xC4\n\xE4"})
        for (bool utf8 : {false, true})
            if (!utf8 || QString::fromUtf8(t).toUtf8() == t)
                compare(t, utf8, std::strlen(t), 1);
    // Big texts part their entries and sort them on two threads too. Long lines first and
    // short ones after them give a half more lines than its share of the bytes promises:
    // its duplicate table, made for the lines promised, has to grow.
    for (bool utf8 : {false, true}) {
        QRandomGenerator big(utf8 ? 8 : 9);
        compare(randomDataText(big, utf8, 120000, 150000), utf8, 2, utf8 ? 8 : 9);
        std::string t = "T";
        for (int i = 0; i < 10; ++i)
            t += "\r\n" + std::string(200000, static_cast<char>('a' + i));
        compare(t + "\r\n" + randomDataText(big, utf8, 4000, 3000), utf8, 2, utf8 ? 10 : 11);
    }
    // Most splits gave two halves with lines in each: the comparison was about them.
    EXPECT_GT(split, parsed / 2);
}

TEST(Datendatei, TextsAsTypedComeBackFromTheirCaseBits) {
    // A file's texts as typed are kept as bits beside the lower case while every changed
    // byte differs only in bit 5 (A..Z, À..Þ, Æ); from the first other line on (Ω: its
    // lower case has another first byte; ẞ: its lower case is shorter) they are stored.
    // Every text must come back as it was written, and sort as the texts do, on one
    // thread and in two halves, the other kind of line in either half.
    const char32_t alphabet[] = {U'a', U'B', U'z', U'Z', U'ä', U'Ä', U'Ö',
                                 U'ß', U'é', U'É', U'Æ', U'1', U' ', U'~'};
    struct Case {
        const char* name;
        const char32_t* other; // nullptr: none
        int otherAt;           // the line that has it
        bool utf8;
    };
    const Case cases[] = {{"plain", nullptr, 0, true},
                          {"plain, Windows-1252", nullptr, 0, false},
                          {"Omega late", U"Ωmega", 900, true},
                          {"Omega early", U"Ωmega", 100, true},
                          {"capital sharp s", U"Straẞe", 700, true}};
    QRandomGenerator rng(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> written;
        std::string text = "Titel";
        for (int i = 0; i < 1200; ++i) {
            QString line;
            const int n = rng.bounded(3) == 0 ? rng.bounded(60, 150) : rng.bounded(1, 12);
            for (int k = 0; k < n; ++k)
                line += QString::fromUcs4(&alphabet[rng.bounded(14)], 1);
            if (c.other && i == c.otherAt)
                line += QString::fromUcs4(c.other);
            line = (line + QString::number(i)).trimmed(); // no two alike in lower case
            written.push_back(line);
            const QByteArray bytes = c.utf8 ? line.toUtf8() : line.toLatin1();
            text += "\r\n" + bytes.toStdString();
        }
        ParseOptions oneThread;
        oneThread.TwoHalvesFrom = std::numeric_limits<std::size_t>::max();
        ParseOptions halves;
        halves.TwoHalvesFrom = 0;
        halves.Cores = 2;
        for (const ParseOptions& options : {oneThread, halves}) {
            const std::optional<ParsedDataFile> p = ParseDataFileText(text, c.utf8, options);
            ASSERT_TRUE(p);
            const LineStore& store = *p->Store;
            ASSERT_EQ(store.lineCount(), written.size());
            std::string room;
            for (LineId line = 0; line < store.lineCount(); ++line) {
                ASSERT_EQ(QString::fromStdString(std::string(store.lineText(line, room))),
                          written[line])
                    << "line " << line;
                ASSERT_EQ(QString::fromStdString(std::string(store.entryIc(line))),
                          written[line].toLower())
                    << "line " << line;
            }
            // The block that holds the other line stores its texts; the others do not.
            for (const auto& block : store.blocks()) {
                const bool holdsOther = c.other && block->firstSlot() <= LineId(c.otherAt) &&
                                        LineId(c.otherAt) < block->firstSlot() + block->count();
                EXPECT_EQ(block->typedStored(), holdsOther) << "block from " << block->firstSlot();
            }
            std::vector<LineId> expected(written.size());
            for (LineId line = 0; line < expected.size(); ++line)
                expected[line] = line;
            std::sort(expected.begin(), expected.end(), [&](LineId a, LineId b) {
                return written[a] < written[b]; // UTF-16 code unit order
            });
            ASSERT_EQ(p->Sorted, expected);
        }
    }
}

TEST(Datendatei, EntriesWithLongSharedBeginningsSortAsTheirTexts) {
    // Entries of a list often share their first tens of bytes (name, first name,
    // street); in the big list 70,000 of them share their first twelve. They must sort
    // as their texts do, where they differ early and late, on one thread and in two
    // halves, with their texts as case bits and stored (Ω).
    const QString names[] = {"Müller", "Meyer", "Maier", "MÜLLER", "Schmidt", "Schmitt"};
    const QString firsts[] = {"Hans", "Anna", "Jürgen", "ÄNNE", "hans", "Änne"};
    const QString streets[] = {"Bahnhofstraße", "Bahnhofstr.", "Hauptstraße", "hauptstraße"};
    const auto entry = [&](QRandomGenerator& rng, int i) {
        return names[rng.bounded(6)] + ", " + firsts[rng.bounded(6)] + ", " +
               streets[rng.bounded(4)] + " " + QString::number(rng.bounded(1, 30)) +
               ", 24178 Kiel, Tel. 0431/" + QString::number(rng.bounded(100)) + ", mobil 0171/" +
               QString::number(rng.bounded(1000000, 9999999)) + ", Nr. " + QString::number(i);
    };
    struct Case {
        const char* name;
        int customers; // lines that start with "Kundennummer"
        int others;
        bool utf8;
        const char* stored; // a line whose text is stored, or nullptr
    };
    const Case cases[] = {{"small", 0, 3000, true, nullptr},
                          {"small, Windows-1252", 0, 3000, false, nullptr},
                          {"small, texts stored", 0, 3000, true, "Ωmega"},
                          {"big", 70000, 10000, true, nullptr},
                          {"big, Windows-1252", 70000, 10000, false, nullptr}};
    ParseOptions oneThread;
    oneThread.TwoHalvesFrom = std::numeric_limits<std::size_t>::max();
    ParseOptions halves;
    halves.TwoHalvesFrom = 0;
    halves.Cores = 2;
    QRandomGenerator rng(28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> written;
        for (int i = 0; i < c.customers + c.others; ++i)
            written.push_back(i < c.customers ? "Kundennummer " + QString::number(rng.bounded(99)) +
                                                    ", " + entry(rng, i)
                                              : entry(rng, i));
        if (c.stored)
            written[written.size() / 3] += QString::fromUtf8(c.stored);
        std::shuffle(written.begin(), written.end(), std::mt19937(7));
        std::string text = "Titel";
        for (const QString& line : written)
            text += "\r\n" + (c.utf8 ? line.toUtf8() : line.toLatin1()).toStdString();
        std::vector<LineId> expected(written.size());
        for (LineId line = 0; line < expected.size(); ++line)
            expected[line] = line;
        std::sort(expected.begin(), expected.end(),
                  [&](LineId a, LineId b) { return written[a] < written[b]; });
        for (const ParseOptions& options : {oneThread, halves}) {
            const std::optional<ParsedDataFile> p = ParseDataFileText(text, c.utf8, options);
            ASSERT_TRUE(p);
            ASSERT_EQ(p->Sorted, expected);
        }
    }
}

TEST(Datendatei, BigFileLoadsOnTwoCoresAsOnOne) {
    // Big enough to be surveyed and parsed in two halves. Its lines are mostly characters
    // of three UTF-8 bytes: with titles of one, three and five letters, the middle byte
    // falls on each byte of one in turn. Entries recur in the other letter case across the
    // halves.
    ParseOptions oneThread;
    oneThread.TwoHalvesFrom = std::numeric_limits<std::size_t>::max();
    const auto bodyOf = [](bool utf8) {
        const std::string euros =
            utf8 ? "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" : "\x80\x80\x80\x80";
        std::string body;
        for (int i = 0; body.size() < ParseOptions().TwoHalvesFrom + 4096; ++i)
            body += (i % 2 ? "\r\nEintrag " : "\r\neintrag ") + std::to_string(i % 40000) + euros +
                    euros + euros;
        return body;
    };
    struct Case {
        std::string text;
        bool utf8;
    };
    std::vector<Case> cases;
    for (const std::string titel : {"T", "Txy", "Txyzw"})
        cases.push_back({titel + bodyOf(true), true});
    cases.push_back({"T" + bodyOf(false), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, c.text.find('\r')) + (c.utf8 ? ", UTF-8" : ", Windows-1252"));
        const std::optional<ParsedDataFile> whole = ParseDataFileText(c.text, c.utf8, oneThread);
        ASSERT_TRUE(whole);
        Loaded l(QByteArray::fromStdString(c.text));
        if (std::thread::hardware_concurrency() >= 2) {
            EXPECT_EQ(l.d.GetList(false).store().blocks().size(), 2u);
        }
        ASSERT_EQ(l.d.Titel(), whole->Titel);
        ASSERT_EQ(l.d.LineCount(), static_cast<int>(whole->Store->lineCount()));
        for (int i = 0; i < l.d.LineCount(); ++i) {
            std::string room;
            const std::string_view line = whole->Store->lineText(static_cast<LineId>(i), room);
            ASSERT_EQ(l.d.Line(i).toStdString(), line) << i;
        }
        for (bool sorted : {false, true}) {
            const std::vector<LineId>& entries = sorted ? whole->Sorted : whole->FileOrder;
            const TDatensatzDynArray list = l.d.GetList(sorted);
            ASSERT_EQ(list.size(), static_cast<int>(entries.size()));
            std::string room;
            for (int i = 0; i < list.size(); ++i)
                ASSERT_EQ(list[i].TextCaseSensitive.toStdString(),
                          whole->Store->entryCs(entries[static_cast<std::size_t>(i)], room))
                    << i;
        }
    }
}
