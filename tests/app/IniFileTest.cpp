/*
 * Takes INI handling from parsing a single number through editing in memory to saving on disk.
 * Most tests build a TIniFile with loaded(), change it through the Write calls and compare
 * ToBytes() with exact bytes, so line order, CRLF ends and encoding are checked in one go.
 * encoded() turns the same text into a chosen encoding, for the input as well as for the expected
 * output. The tests on disk each work in a TempDir of their own and go through LoadFromFile and
 * SaveToFile.
 */
#include "app/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RandomText.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kelvaro;

namespace {

QByteArray encoded(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        // toUtf8() writes no mark of its own, so the three bytes are put in front by hand.
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        // Without WriteBom the encoder would leave out the mark, and the bytes would not say which
        // of the two byte orders they are in.
        QStringEncoder encoder(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE,
                               QStringConverter::Flag::WriteBom);
        return encoder.encode(text);
    }
    // Both cases leave the switch and end in the Windows-1252 encoding below, so Rtf gets no form
    // of its own here.
    case TextEncoding::Windows1252:
    case TextEncoding::Rtf:
        break;
    }
    return EncodeWindows1252(text);
}

TIniFile loaded(const QByteArray& bytes) {
    TIniFile ini;
    // A function that returns a value cannot use ASSERT_TRUE. After a failed load the failure is
    // recorded and the test goes on with the ini as it is.
    EXPECT_TRUE(ini.LoadFromBytes(bytes));
    return ini;
}

} // namespace

TEST(ParseIniInteger, DecimalAndHexadecimalForms) {
    struct Case {
        const char* text;
        // nullopt means that the text is no number, which keeps a refused text apart from a valid
        // 0.
        std::optional<std::int32_t> value;
    };
    // Hexadecimal numbers may fill all 32 bits and are then taken as two's complement: $FF00000F
    // is 4278190095, and less 4294967296 that gives -16777201. Decimal numbers must fit the signed
    // range, so 2147483648 is refused, as is $1FFFFFFFF, which needs 33 bits. Blanks are allowed
    // around a number but not inside it, and a sign or prefix without digits is no number.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 12\t", 12},
        {"16777215", 16777215},
        {"$FF0000", 16711680},
        {"0xFF0000", 16711680},
        {"0XfF", 255},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$FF00000F", -16777201},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$1FFFFFFFF", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"$G1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

TEST(IniFile, NamesAreMatchedIgnoringCaseAndTheFirstOfTwinsCounts) {
    // FontName occurs three times: in a comment before any section, indented with blanks around
    // the equals sign, and once more in capitals. Only the second may be found.
    const TIniFile ini = loaded("; FontName=Kommentar\r\n"
                                "[mainform]\r\n"
                                "  fontname = Verdana\r\n"
                                "FONTNAME=Zweiter\r\n"
                                "# Size=3\r\n"
                                "Ohne Gleichheitszeichen\r\n"
                                "[Übersicht]\r\n"
                                "Ä=ja\r\n"
                                "[MAINFORM]\r\n"
                                "Size=9\r\n");
    EXPECT_EQ(ini.ReadString(u"MainForm", u"FontName", "Arial"), "Verdana");
    // Ignoring case goes beyond ASCII: Ü matches ü in the section name and Ä matches ä in the key.
    EXPECT_EQ(ini.ReadString(u"übersicht", u"ä", ""), "ja");
    // The second section of the same name is not looked at.
    EXPECT_EQ(ini.ReadInteger(u"MainForm", u"Size", -1), -1);
    EXPECT_FALSE(ini.KeyExists(u"MainForm", u"Ohne Gleichheitszeichen"));
    // This line does have an equals sign, so only its leading # keeps it from being a key.
    EXPECT_FALSE(ini.KeyExists(u"MainForm", u"# Size"));
    EXPECT_EQ(ini.ReadString(u"Fehlt", u"FontName", "Arial"), "Arial");
}

TEST(IniFile, IntegersAndBooleansFallBackToTheirDefaults) {
    const TIniFile ini = loaded("[S]\nLeer=\nText=viel\nNull=0\nMinus=-1\nHex=$10\n");
    struct Case {
        const char16_t* key;
        std::int32_t integer; // read with default 99
        bool boolean;         // read with default true
    };
    // Leer, Text and Fehlt yield no number and so give both defaults. For the booleans Null is the
    // telling row: 0 is a real value and must win over the default true.
    const Case cases[] = {
        {u"Leer", 99, true},  {u"Text", 99, true}, {u"Null", 0, false},
        {u"Minus", -1, true}, {u"Hex", 16, true},  {u"Fehlt", 99, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger(u"S", c.key, 99), c.integer)
            << QString::fromUtf16(c.key).toStdString();
        EXPECT_EQ(ini.ReadBool(u"S", c.key, true), c.boolean)
            << QString::fromUtf16(c.key).toStdString();
    }
    // The same empty value with the opposite default shows that the true in the table came from
    // the default and is not a fixed answer.
    EXPECT_FALSE(ini.ReadBool(u"S", u"Leer", false));
}

TEST(IniFile, WritingKeepsEveryLineInItsPlaceAndAppendsNewKeysToTheirSection) {
    // The input has LF ends and none after its last line, so a key appended to [Zwei] must first
    // get a line of its own.
    TIniFile ini = loaded("; von Hand\n"
                          "[Eins]\n"
                          "alt = 1\n"
                          "Fremd=bleibt\n"
                          "\n"
                          "[Zwei]\n"
                          "x=y");
    // Only the value is exchanged: the line keeps its own spelling and its blanks, so "alt = 1"
    // becomes "alt = 2" although the call says Alt.
    ini.WriteInteger(u"EINS", u"Alt", 2);
    // The new key goes behind the last filled line of its section and before the blank line that
    // sets off [Zwei]. The value holds an equals sign itself, and reading it back below gives
    // "a=b", so a line is split at its first one.
    ini.WriteString(u"Eins", u"Neu", "a=b");
    // A null string is written as an empty value, "Neu=", and the key is not left out.
    ini.WriteString(u"Zwei", u"Neu", QString());
    // The missing section is added at the end after a blank line. The second write must find it
    // there and not open another [Drei].
    ini.WriteBool(u"Drei", u"Schalter", false);
    ini.WriteBool(u"Drei", u"Zweiter", true);
    EXPECT_EQ(ini.ToBytes(), "; von Hand\r\n"
                             "[Eins]\r\n"
                             "alt = 2\r\n"
                             "Fremd=bleibt\r\n"
                             "Neu=a=b\r\n"
                             "\r\n"
                             "[Zwei]\r\n"
                             "x=y\r\n"
                             "Neu=\r\n"
                             "\r\n"
                             "[Drei]\r\n"
                             "Schalter=0\r\n"
                             "Zweiter=1\r\n");
    EXPECT_EQ(ini.ReadString(u"eins", u"neu", ""), "a=b");
}

TEST(IniFile, NewFileStartsWithItsFirstSection) {
    TIniFile ini;
    // No blank line comes before the section here, unlike a section added behind existing lines.
    ini.WriteInteger(u"A", u"B", -5);
    EXPECT_EQ(ini.ToBytes(), "[A]\r\nB=-5\r\n");
}

TEST(IniFile, LineEndsOfEveryKindAreReadAndWrittenAsCrLf) {
    // The text mixes a lone CR, a lone LF and CRLF. CRLF must count as one end, or the single
    // blank line before D would become more; the end missing after D=3 is added on writing.
    const TIniFile ini = loaded("[A]\rB=1\nC=2\r\n\r\nD=3");
    EXPECT_EQ(ini.ReadInteger(u"A", u"B", 0), 1);
    EXPECT_EQ(ini.ReadInteger(u"A", u"D", 0), 3);
    EXPECT_EQ(ini.ToBytes(), "[A]\r\nB=1\r\nC=2\r\n\r\nD=3\r\n");
}

TEST(IniFile, TheFileIsWrittenInTheEncodingItWasReadIn) {
    // The ö tells UTF-8 without a mark from Windows-1252: it is C3 B6 in the one and a lone F6 in
    // the other, which is not valid UTF-8.
    const QString before = QStringLiteral("[Settings]\r\nDatenPath=/home/jörg/\r\n");
    struct Case {
        const char* name;
        TextEncoding read;     // how the existing file is written
        QString value;         // the value then written
        TextEncoding expected; // how the saved file must be encoded
    };
    const QString polish = QStringLiteral("/home/jörg/Dateł/");
    const QString german = QStringLiteral("/home/jörg/Bücher/");
    const Case cases[] = {
        {"UTF-8 with mark", TextEncoding::Utf8Bom, german, TextEncoding::Utf8Bom},
        {"UTF-8 without mark", TextEncoding::Utf8, polish, TextEncoding::Utf8},
        {"UTF-16 LE", TextEncoding::Utf16LE, polish, TextEncoding::Utf16LE},
        {"UTF-16 BE", TextEncoding::Utf16BE, german, TextEncoding::Utf16BE},
        {"Windows-1252", TextEncoding::Windows1252, german, TextEncoding::Windows1252},
        // Windows-1252 cannot hold the character: nothing may be lost.
        {"Windows-1252, value beyond it", TextEncoding::Windows1252, polish, TextEncoding::Utf8Bom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini = loaded(encoded(before, c.read));
        // Asked before the write, so this is the encoding found in the bytes and not one chosen
        // for the new value.
        EXPECT_EQ(ini.Encoding(), c.read);
        EXPECT_EQ(ini.ReadString(u"Settings", u"DatenPath", ""), "/home/jörg/");
        ini.WriteString(u"Settings", u"DatenPath", c.value);
        const QString after = "[Settings]\r\nDatenPath=" + c.value + "\r\n";
        EXPECT_EQ(ini.ToBytes(), encoded(after, c.expected));
    }
}

TEST(IniFile, NewFileIsWindows1252UnlessAValueDoesNotFit) {
    struct Case {
        QString value;
        QByteArray bytes;
    };
    // In Windows-1252 ü is FC and € is 80. The ł is not in that set, so its file becomes UTF-8
    // with a mark and holds C5 82. The first literal is split after \xFC because the c of "cher"
    // would otherwise be read as a further hexadecimal digit.
    const Case cases[] = {
        {QStringLiteral("Bücher€"), "[S]\r\nP=B\xFC"
                                    "cher\x80\r\n"},
        {QStringLiteral("Dateł"), "\xEF\xBB\xBF[S]\r\nP=Date\xC5\x82\r\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.WriteString(u"S", u"P", c.value);
        EXPECT_EQ(ini.ToBytes(), c.bytes) << c.value.toStdString();
    }
}

TEST(IniFile, BytesThatCannotBeDecodedAreRefused) {
    // The lengths are given because a QByteArray made from a plain C string ends at the first NUL.
    // Seven bytes are the mark, two whole characters and the first half of a third.
    const QByteArray cases[] = {
        QByteArray("[A]\r\nB=1\0\r\n", 10), // a NUL: a binary file, not settings
        QByteArray("\xFF\xFE[\0A\0]", 7),   // UTF-16 with half a character
    };
    for (const QByteArray& bytes : cases) {
        TIniFile ini;
        EXPECT_FALSE(ini.LoadFromBytes(bytes)) << bytes.toHex().toStdString();
        // A refused load leaves nothing of its bytes in the ini, not even the part before the bad
        // spot.
        EXPECT_EQ(ini.ToBytes(), "");
    }
}

TEST(IniFile, TextThatLooksLikeRichTextIsStillPlainText) {
    // The first line belongs to no section and has no equals sign, yet it must be written back
    // unchanged. The lone E4 is ä in Windows-1252.
    const TIniFile ini = loaded("{\\rtf1}\r\n[A]\r\nB=\xE4\r\n");
    EXPECT_EQ(ini.ReadString(u"A", u"B", ""), "ä");
    EXPECT_EQ(ini.Encoding(), TextEncoding::Windows1252);
    EXPECT_EQ(ini.ToBytes(), "{\\rtf1}\r\n[A]\r\nB=\xE4\r\n");
}

TEST(IniFileOnDisk, LoadTellsMissingFromUnreadable) {
    TempDir dir;
    dir.write("gut.ini", "[A]\nB=1\n");
    // Length 4 takes in the NUL after "[A]", which makes the content unreadable.
    dir.write("nul.ini", QByteArray("[A]\0", 4));
    // A folder of that name does exist, so loading it must report Unreadable and not Missing.
    QDir().mkpath(dir.path("ordner.ini"));
    struct Case {
        const char* name;
        TIniFile::TLoadResult result;
    };
    const Case cases[] = {
        {"gut.ini", TIniFile::TLoadResult::Loaded},
        {"fehlt.ini", TIniFile::TLoadResult::Missing},
        {"nul.ini", TIniFile::TLoadResult::Unreadable},
        {"ordner.ini", TIniFile::TLoadResult::Unreadable},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        EXPECT_EQ(ini.LoadFromFile(dir.path(c.name)), c.result) << c.name;
    }
}

TEST(IniFileOnDisk, SaveReplacesTheFileAndLeavesNothingElseBehind) {
    TempDir dir;
    const QString path = dir.write("Kelvaro.ini", "[A]\nB=1\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    TIniFile ini;
    ASSERT_EQ(ini.LoadFromFile(path), TIniFile::TLoadResult::Loaded);
    ini.WriteInteger(u"A", u"B", 2);
    ASSERT_TRUE(ini.SaveToFile(path));
    EXPECT_EQ(readFileBytes(path), "[A]\r\nB=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its permissions";
    // Hidden entries are listed too, so a temporary file left behind under a dot name would show
    // up.
    EXPECT_EQ(QDir(dir.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kelvaro.ini"});
}

TEST(IniFileOnDisk, ALinkedFileStaysALink) {
    TempDir dir;
    const QString target = dir.write("dotfiles/kelvaro.ini", "[A]\nB=1\n");
    const QString link = dir.path("config/Kelvaro.ini");
    QDir().mkpath(dir.path("config"));
    // A relative target is resolved from the folder of the link, here config, which is why it
    // starts with "..".
    ASSERT_TRUE(QFile::link("../dotfiles/kelvaro.ini", link));
    TIniFile ini;
    ASSERT_EQ(ini.LoadFromFile(link), TIniFile::TLoadResult::Loaded);
    ini.WriteInteger(u"A", u"B", 2);
    ASSERT_TRUE(ini.SaveToFile(link));
    // Saving must go through the link. If the link itself were replaced by a new file, the target
    // would keep its old content and the two would drift apart.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFileBytes(target), "[A]\r\nB=2\r\n");
}

TEST(IniFileOnDisk, SaveFailsWithoutTouchingAProtectedFile) {
    TempDir dir;
    const QString path = dir.write("Kelvaro.ini", "[A]\nB=1\n");
    // Stays in scope to the end of the test, so the file is still protected while SaveToFile tries
    // to write.
    Unwritable lock(path);
    if (!lock.active())
        GTEST_SKIP() << "the file cannot be made unwritable here";
    TIniFile ini;
    ASSERT_EQ(ini.LoadFromFile(path), TIniFile::TLoadResult::Loaded);
    ini.WriteInteger(u"A", u"B", 2);
    EXPECT_FALSE(ini.SaveToFile(path));
    // The LF ends are telling as well: any save would have written CRLF.
    EXPECT_EQ(readFileBytes(path), "[A]\nB=1\n");
}

TEST(IniFileOnDisk, SaveFailsWhereNoFileCanBeMade) {
    TempDir dir;
    dir.write("datei", "kein Ordner");
    struct Case {
        const char* name;
        QString path;
    };
    QDir().mkpath(dir.path("ordner.ini"));
    const Case cases[] = {
        {"folder missing", dir.path("fehlt/Kelvaro.ini")},
        {"a file in the folder's place", dir.path("datei/Kelvaro.ini")},
        {"a folder in the file's place", dir.path("ordner.ini")},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.WriteInteger(u"A", u"B", 2);
        EXPECT_FALSE(ini.SaveToFile(c.path)) << c.name;
    }
    // The failed saves must leave what stood in their way as it was, the folder as well as the
    // plain file.
    EXPECT_TRUE(QFileInfo(dir.path("ordner.ini")).isDir());
    EXPECT_EQ(readFileBytes(dir.path("datei")), "kein Ordner");
}

// Values that look like UTF-8 in Windows-1252 ("Ã¤"), or a file that starts like a
// byte-order mark, read back as they were written, whatever encoding the file had.
TEST(IniFile, SaveThenLoadGivesTheSameValues) {
    TempDir dir;
    const QString path = dir.path("Kelvaro.ini");
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator rng(20240612);
    const TextEncoding encodings[] = {TextEncoding::Windows1252, TextEncoding::Utf8,
                                      TextEncoding::Utf8Bom, TextEncoding::Utf16LE};
    for (int i = 0; i < 200; ++i) {
        // Each encoding gets 50 of the 200 rounds. Rounds 1 to 3 and 5 to 7 begin with characters
        // that look like a mark: round 1 is UTF-8 with "ÿþ", round 2 is UTF-8 with a mark and
        // "ï»¿". From round 8 on the first line is random, except in Windows-1252.
        const TextEncoding encoding = encodings[i % 4];
        // A hand-written first line decides how the file starts (in Windows-1252 such a
        // file would not even be read as one).
        const QString first = encoding == TextEncoding::Windows1252 ? QStringLiteral("; Kelvaro")
                              : i < 8 ? QString::fromUtf8(i % 2 ? "ÿþ" : "ï»¿")
                                      : RandomText(rng, 3);
        ASSERT_TRUE(writeFileBytes(path, encoded(first + "\r\n[S]\r\nK=x\r\n", encoding)));
        TIniFile ini;
        ASSERT_EQ(ini.LoadFromFile(path), TIniFile::TLoadResult::Loaded);
        // Round 0 is a Windows-1252 file, where "Ã¤" would be the bytes C3 A4, the same as ä in
        // UTF-8. The value must not come back as ä.
        const QString value = i == 0 ? QString::fromUtf8("Ã¤") : RandomText(rng, 4);
        ini.WriteString(u"S", u"K", value);
        // One value replaces an existing line and the other needs a new section, so both ways of
        // writing are read back.
        ini.WriteString(u"Neu", u"Wert", value);
        ASSERT_TRUE(ini.SaveToFile(path));
        TIniFile again;
        ASSERT_EQ(again.LoadFromFile(path), TIniFile::TLoadResult::Loaded);
        SCOPED_TRACE(first.toStdString() + " / " + value.toStdString());
        // The default "-" keeps a lost key from passing as an empty value.
        EXPECT_EQ(again.ReadString(u"S", u"K", "-"), value);
        EXPECT_EQ(again.ReadString(u"Neu", u"Wert", "-"), value);
        EXPECT_EQ(again.ToBytes(), ini.ToBytes()); // the first line too
    }
}
