/*
 * Checks how the notes text is decoded on loading and written back with a backup, and what a
 * failure leaves behind. Each test has its own fixture with a temporary folder; it usually puts
 * raw bytes there, loads them into the fixture's notes object, changes the text, saves, and
 * compares the bytes of both files. A load has to come before a save, because the save is given no
 * folder and relies on the file name the load has set. The retry policy counts its pauses instead
 * of sleeping, so saves that fail finish quickly and the number of attempts can be checked.
 */
#include "data/NotizenC.h"
#include "support/QtPrinters.h"
#include "support/RandomText.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

using namespace Kelvaro;

namespace {

// The notes of a temporary data folder, loaded and saved as the program does.
class Notizen : public ::testing::Test {
protected:
    void SetUp() override {
        DatenPath = dir.folder();
        retry.Sleep = [this](std::chrono::milliseconds) { ++pauses; };
    }

    // The members hide the functions of the same name, so the namespace has to be spelled out.
    // DatenPath is read at the call, which lets a test point the load at another folder.
    bool LoadNotizen() { return Kelvaro::LoadNotizen(notes, DatenPath); }
    bool SaveNotizen(const TRetryPolicy& ARetry) { return Kelvaro::SaveNotizen(notes, ARetry); }
    QString path() const { return dir.path("Notizen.txt"); }

    TNotizen notes;
    QString DatenPath;
    TempDir dir;
    TRetryPolicy retry;
    int pauses = 0;
};

} // namespace

TEST_F(Notizen, MissingFileGivesEmptyNotesAndTheFirstSaveCreatesIt) {
    // Old values show that the load empties both fields rather than leaving them alone.
    notes.NotizenText = "alt";
    notes.NotizenError = "alt";
    EXPECT_TRUE(LoadNotizen());
    EXPECT_EQ(notes.NotizenFilename, path());
    EXPECT_EQ(notes.NotizenText, "");
    EXPECT_EQ(notes.NotizenError, "");

    notes.NotizenText = "Erste Notiz";
    EXPECT_TRUE(SaveNotizen(retry));
    EXPECT_EQ(dir.read("Notizen.txt"), QByteArray("Erste Notiz\r\n"));
    // There was no earlier file to copy, so no backup appears.
    EXPECT_FALSE(QFileInfo::exists(dir.path("Notizen.bak")));
}

// Every encoding a text file may come in is read; the save writes Windows-1252 without
// a mark, with CR LF.
TEST_F(Notizen, EveryEncodingIsReadAndSavedAsWindows1252) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The loaded text keeps the line breaks of the file, such as the lone LF of the UTF-8 case,
    // and only the save turns them into CR LF. The UTF-16 bytes contain NULs and need their
    // length: two for the mark and twenty for ten characters.
    const Case cases[] = {
        {"Windows-1252",
         "Gr\xFC\xDF"
         "e\r\n\x80 5",
         "Grüße\r\n€ 5"},
        {"UTF-8 without mark",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xE2\x82\xAC 5",
         "Grüße\n€ 5"},
        {"UTF-8 with mark",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e\r\n\xE2\x82\xAC 5",
         "Grüße\r\n€ 5"},
        {"UTF-16 LE",
         QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0"
                    "e\0\r\0\n\0\xAC\x20 \0"
                    "5\0",
                    22),
         "Grüße\r\n€ 5"},
        {"UTF-16 BE",
         QByteArray("\xFE\xFF\0G\0r\0\xFC\0\xDF\0"
                    "e\0\r\0\n\x20\xAC\0 \0"
                    "5",
                    22),
         "Grüße\r\n€ 5"},
        {"rich text", R"({\rtf1\ansi Gr\'fc\'dfe\par \'80 5})", "Grüße\n€ 5"},
    };
    for (const Case& c : cases) {
        dir.write("Notizen.txt", c.bytes);
        ASSERT_TRUE(LoadNotizen()) << c.name;
        EXPECT_EQ(notes.NotizenText, c.text) << c.name;
        ASSERT_TRUE(SaveNotizen(retry)) << c.name;
        EXPECT_EQ(dir.read("Notizen.txt"), QByteArray("Gr\xFC\xDF"
                                                      "e\r\n\x80 5\r\n"))
            << c.name;
        // The backup is a copy of the original bytes, so the old encoding and any rich text
        // survive there.
        EXPECT_EQ(dir.read("Notizen.bak"), c.bytes) << c.name;
    }
}

// Lines are split at CR LF, CR or LF and each is written with CR LF; blanks and empty
// lines stay; a text Windows-1252 cannot hold is written as UTF-8 with a mark.
TEST_F(Notizen, TextIsWrittenLineByLine) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    // A final line break makes no extra line, so "eins\r\nzwei" is written the same with or
    // without it, whereas "\n" alone is one empty line. One character beyond Windows-1252 switches
    // the whole file: the ü in the last case becomes C3 BC as well.
    const Case cases[] = {
        {"no final line break", "eins\r\nzwei", "eins\r\nzwei\r\n"},
        {"final line break", "eins\r\nzwei\r\n", "eins\r\nzwei\r\n"},
        {"mixed line breaks", "a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
        {"empty text", "", ""},
        {"one empty line", "\n", "\r\n"},
        {"blank lines and blanks kept", "  eins \r\n\r\n\r\n\tzwei\r\n \r\n",
         "  eins \r\n\r\n\r\n\tzwei\r\n \r\n"},
        {"beyond Windows-1252", "Grüße \u03A9\n\u4E2D",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e "
         "\xCE\xA9\r\n\xE4\xB8\xAD\r\n"},
    };
    ASSERT_TRUE(LoadNotizen());
    for (const Case& c : cases) {
        notes.NotizenText = c.text;
        ASSERT_TRUE(SaveNotizen(retry)) << c.name;
        EXPECT_EQ(dir.read("Notizen.txt"), c.bytes) << c.name;
    }
    EXPECT_EQ(pauses, 0);
}

TEST_F(Notizen, BlankLinesAndLeadingBlanksSurviveLoadAndSave) {
    const QByteArray bytes = "  eins \r\n\r\n\r\n\tzwei\r\n \r\n";
    dir.write("Notizen.txt", bytes);
    ASSERT_TRUE(LoadNotizen());
    EXPECT_EQ(notes.NotizenText, QString::fromLatin1(bytes));
    ASSERT_TRUE(SaveNotizen(retry));
    EXPECT_EQ(dir.read("Notizen.txt"), bytes);
}

TEST_F(Notizen, ReadOnlyFileIsSavedAndLosesItsReadOnlyMark) {
    dir.write("Notizen.txt", "vorher\r\n");
    setReadOnly(path(), true);
    ASSERT_TRUE(LoadNotizen());
    notes.NotizenText = "nachher";
    notes.NotizenError = "bleibt";
    EXPECT_TRUE(SaveNotizen(retry));
    EXPECT_EQ(dir.read("Notizen.txt"), QByteArray("nachher\r\n"));
    EXPECT_EQ(dir.read("Notizen.bak"), QByteArray("vorher\r\n"));
    EXPECT_TRUE(QFileInfo(path()).permissions() & QFile::WriteOwner);
    EXPECT_EQ(notes.NotizenError, "bleibt"); // a success does not empty it
}

TEST_F(Notizen, UnreadableFileGivesTheLoadMessage) {
    // The length 5 keeps the NUL and the text behind it; without it the array would end at "ab", a
    // valid note.
    const std::pair<QString, QByteArray> cases[] = {
        {"Notizen.txt", QByteArray("ab\0cd", 5)}, // a NUL: not a text
        {"Notizen.txt/inner.txt", "x"},           // a folder by that name
    };
    for (const auto& [name, bytes] : cases) {
        TempDir folder;
        folder.write(name, bytes);
        DatenPath = folder.folder();
        notes.NotizenText = "alt";
        EXPECT_FALSE(LoadNotizen());
        EXPECT_EQ(notes.NotizenText, "");
        EXPECT_EQ(notes.NotizenFilename, folder.path("Notizen.txt"));
        EXPECT_EQ(notes.NotizenError,
                  QString("Die Notizendatei \"%1\" konnte nicht geladen werden!")
                      .arg(folder.path("Notizen.txt")));
    }
}

// A save that fails after every attempt names the file that could not be written and
// leaves the other as it was.
TEST_F(Notizen, FailedSaveGivesItsMessage) {
    struct Case {
        QString locked;
        QString message;
        QByteArray notes, backup;
    };
    // The backup is made first. With Notizen.txt locked, the backup has already gone from "älter"
    // to "alt"; with Notizen.bak locked, the save stops before it touches the notes.
    const Case cases[] = {
        {"Notizen.txt", "Die Notizendatei \"%1\" konnte nicht gespeichert werden!", "alt\r\n",
         "alt\r\n"},
        {"Notizen.bak", "Die Notizen-Backupdatei \"%1\" konnte nicht gespeichert werden!",
         "alt\r\n", "älter\r\n"},
    };
    for (const Case& c : cases) {
        dir.write("Notizen.txt", "alt\r\n");
        dir.write("Notizen.bak", "älter\r\n");
        ASSERT_TRUE(LoadNotizen());
        notes.NotizenText = "neu";
        pauses = 0;
        {
            Unwritable lock(dir.path(c.locked));
            if (!lock.active())
                GTEST_SKIP() << "cannot make a file unwritable here";
            EXPECT_FALSE(SaveNotizen(retry));
        }
        // Pauses lie between attempts, with none after the last, hence one fewer.
        EXPECT_EQ(pauses, 100); // 101 attempts
        EXPECT_EQ(notes.NotizenError, c.message.arg(dir.path(c.locked)));
        EXPECT_EQ(dir.read("Notizen.txt"), c.notes);
        EXPECT_EQ(dir.read("Notizen.bak"), c.backup);
    }
}

// Notes that start like a byte-order mark or like RTF, or hold pairs that look like
// UTF-8, come back from a save and a load as they were.
TEST_F(Notizen, SaveThenLoadGivesTheSameText) {
    // In Windows-1252 "ÿþ" is FF FE, "þÿ" FE FF and "ï»¿" EF BB BF, the marks of UTF-16 and UTF-8,
    // and "Ã¤" is C3 A4, a UTF-8 "ä". Each text ends in CR LF, since the save adds a missing one
    // and the comparison would then differ.
    QStringList texts = {
        QString::fromUtf8("ÿþNotiz\r\n"),      QString::fromUtf8("þÿ\r\n"),
        QString::fromUtf8("ï»¿Notiz\r\n"),     "{\\rtf1 Notiz\r\n",
        QString::fromUtf8("Ã¤\r\nzweite\r\n"), QString::fromUtf8("  Ã¤ mit Blanks  \r\n\r\n"),
    };
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 200; ++i) {
        QString text;
        for (int n = static_cast<int>(rng.bounded(1, 5)); n > 0; --n)
            text += RandomText(rng, 4) + QStringLiteral("\r\n");
        texts << text;
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(LoadNotizen());
        notes.NotizenText = text;
        ASSERT_TRUE(SaveNotizen(retry));
        ASSERT_TRUE(LoadNotizen());
        EXPECT_EQ(notes.NotizenText, text);
    }
}
