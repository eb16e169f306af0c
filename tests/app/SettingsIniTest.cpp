/*
 * The tests write small ini files into a temporary folder, let LoadIniFile fill a TSettings and a
 * TWindowSettings from them, and compare the outcome with a TState built by hand. SaveIniFile is
 * checked the other way round, by the exact bytes it leaves on disk and by loading them again. The
 * fixture keeps the settings object, the folders and the two fallback places that these tests
 * share, so a loop over several cases has to reset the settings between loads. The last two tests
 * need no fixture: they cover the path of the ini file and the lifetime of the settings folder.
 */
#include "app/SettingsIni.h"
#include "data/PathsC.h"
#include "data/SettingsC.h"
#include "data/TextCodec.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/Unwritable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Kelvaro;

namespace {

// Everything a load decides, to compare as a whole.
struct TState {
    // The initial values here and in TWindowSettings are the defaults a load is expected to give.
    // A test therefore starts from an empty TState and changes only what its file says. DatenPath
    // is the exception, because a load without a stored folder puts the program's own data folder
    // there.
    TWindowSettings Window;
    bool CloseCheck = true;
    QString DatenPath;
    QString DatendateiName;
    bool SortList = true;
    bool SoundsEnabled = true;
    bool FoldSpelling = false;

    // Compares member by member. A setting added to TState or TWindowSettings must be added here
    // too, otherwise a wrong value in it goes unnoticed by every test that compares whole states.
    bool operator==(const TState& o) const {
        const TWindowSettings& a = Window;
        const TWindowSettings& b = o.Window;
        return a.WindowState == b.WindowState && a.BackColor == b.BackColor &&
               a.FontCharSet == b.FontCharSet && a.FontColor == b.FontColor &&
               a.FontName == b.FontName && a.FontSize == b.FontSize && a.FontBold == b.FontBold &&
               CloseCheck == o.CloseCheck && DatenPath == o.DatenPath &&
               DatendateiName == o.DatendateiName && SortList == o.SortList &&
               SoundsEnabled == o.SoundsEnabled && FoldSpelling == o.FoldSpelling;
    }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TState. Without it a failed comparison would show the raw bytes of the object instead of its
// values.
void PrintTo(const TState& s, std::ostream* os) {
    const TWindowSettings& w = s.Window;
    *os << "{WindowState " << w.WindowState << ", BackColor " << w.BackColor << ", FontCharSet "
        << w.FontCharSet << ", FontColor " << w.FontColor << ", FontName \""
        << w.FontName.toStdString() << "\", FontSize " << w.FontSize << ", FontBold " << w.FontBold
        << ", CloseCheck " << s.CloseCheck << ", DatenPath \"" << s.DatenPath.toStdString()
        << "\", DatendateiName \"" << s.DatendateiName.toStdString() << "\", SortList "
        << s.SortList << ", SoundsEnabled " << s.SoundsEnabled << ", FoldSpelling "
        << s.FoldSpelling << "}";
}

// The values are matched to the members of TState by position alone. Several neighbours are bool,
// so a changed order in the struct would still compile and silently swap settings.
TState currentState(const TSettings& settings, const TWindowSettings& window) {
    return {window,
            settings.CloseCheck,
            settings.DatenPath,
            settings.DatendateiName,
            settings.SortList,
            settings.SoundsEnabled,
            settings.FoldSpelling};
}

// Leaves s.Window out, because TSettings has no part for it: the window settings travel as a
// separate argument of LoadIniFile and SaveIniFile. Callers have to pass them on themselves.
void setState(TSettings& settings, const TState& s) {
    settings.CloseCheck = s.CloseCheck;
    settings.DatenPath = s.DatenPath;
    settings.DatendateiName = s.DatendateiName;
    settings.SortList = s.SortList;
    settings.SoundsEnabled = s.SoundsEnabled;
    settings.FoldSpelling = s.FoldSpelling;
}

// The WriteBom flag puts the byte order mark in front, so "A" becomes FF FE 41 00. The mark is
// part of the result, and two results joined together would carry a second one in the middle.
QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// A settings folder, a program folder and a home folder in a temporary folder.
class SettingsIniTest : public ::testing::Test {
protected:
    // The config folder has to exist before a test writes or saves the ini file, since saving does
    // not create it. No "Daten" folder is made here, so that the tests can see whether a load
    // creates it.
    void SetUp() override {
        QDir().mkpath(FDir.path("config"));
        QDir().mkpath(FDir.path("opt/kelvaro"));
        QDir().mkpath(FDir.path("home/anna"));
        // The program folder comes first and the home folder second, in the order in which a load
        // tries them.
        FPlaces = {FDir.path("opt/kelvaro/"), FDir.path("home/anna/")};
    }
    // LoadIniFile works on the object it is given. Loops call this before each load, so that a
    // value left by the previous case cannot pass for one that was read from the file.
    void ResetSettings() { Settings = TSettings{}; }

    QString iniPath() const { return FDir.path("config/Kelvaro.ini"); }
    // ASSERT_TRUE needs a function returning void and leaves only this helper. After a failed
    // write the calling test goes on and fails again at its own checks.
    void writeIni(const QByteArray& bytes) const { ASSERT_TRUE(writeFileBytes(iniPath(), bytes)); }
    QString programDaten() const { return FDir.path("opt/kelvaro/Daten/"); }

    // Loads and returns everything the load decided.
    TState load(bool expectedResult = true) {
        // The window settings start from their defaults on each call, while Settings keeps what
        // the test put there. The check below is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        TWindowSettings window;
        EXPECT_EQ(LoadIniFile(iniPath(), Settings, window, FPlaces), expectedResult);
        return currentState(Settings, window);
    }

    // GoogleTest builds a new fixture object for each test, so neither settings nor files carry
    // over from one test to the next. Within a test they do carry over between the cases of a
    // loop.
    TSettings Settings;
    TempDir FDir;
    TDataFolderPlaces FPlaces;
};

TEST_F(SettingsIniTest, WithoutAFileEverySettingHasItsDefaultAndTheDataFolderIsCreated) {
    TState expected;
    expected.DatenPath = programDaten();
    EXPECT_EQ(load(), expected);
    // These checks pin the defaults themselves. The comparison above takes both sides from
    // TWindowSettings, so a default changed there by mistake would change the expectation with it
    // and pass.
    EXPECT_EQ(expected.Window.WindowState, 2);
    EXPECT_EQ(expected.Window.FontName, "Arial");
    EXPECT_EQ(expected.Window.FontSize, 12);
    EXPECT_EQ(expected.Window.BackColor, 0xFFFFFF);
    EXPECT_FALSE(expected.Window.FontBold);
    EXPECT_TRUE(QFileInfo(programDaten()).isDir());
    EXPECT_FALSE(QFileInfo::exists(iniPath())) << "reading never creates the file";
}

// Each case states only its difference from the defaults. An unusable value must therefore leave
// the default standing without making the load fail, as load() expects true for all of them.
TEST_F(SettingsIniTest, EveryValueIsReadByItsRule) {
    QDir().mkpath(FDir.path("Texte"));
    const QString texte = FDir.path("Texte/");
    struct Case {
        const char* name;
        QString lines;                       // lines of the file, the data folder given as %1
        std::function<void(TState&)> expect; // changes from the defaults
    };
    // Numbers may be decimal or hexadecimal with $ or 0x: $FF0000 is 255 * 65536 = 16711680, and
    // $10 is 16, which counts as on. Text that is no number, or an empty value, gives the default,
    // but an empty font name is taken literally. FontStyle means bold for exactly 1, so 3 is not
    // bold. Section and key names are matched without regard to case.
    const Case cases[] = {
        {"empty file", "", [](TState&) {}},
        {"normal window", "[MainForm]\nWindowState=0", [](TState& s) { s.Window.WindowState = 0; }},
        // A window stored minimised would start out of sight.
        {"minimised window", "[MainForm]\nWindowState=1", [](TState&) {}},
        {"unknown window state", "[MainForm]\nWindowState=7", [](TState&) {}},
        {"window state no number", "[MainForm]\nWindowState=klein", [](TState&) {}},
        {"bold", "[MainForm]\nFontStyle=1", [](TState& s) { s.Window.FontBold = true; }},
        {"bold and italic", "[MainForm]\nFontStyle=3", [](TState&) {}},
        {"plain", "[MainForm]\nFontStyle=0", [](TState&) {}},
        {"font", "[MainForm]\nFontName=DejaVu Sans\nFontSize=16\nFontCharSet=238\nFontColor=255",
         [](TState& s) {
             s.Window.FontName = "DejaVu Sans";
             s.Window.FontSize = 16;
             s.Window.FontCharSet = 238;
             s.Window.FontColor = 255;
         }},
        {"empty font name is used as it stands",
         "[MainForm]\nFontName=", [](TState& s) { s.Window.FontName = ""; }},
        {"empty font size", "[MainForm]\nFontSize=", [](TState&) {}},
        {"colour with $", "[MainForm]\nBackColor=$FF0000",
         [](TState& s) { s.Window.BackColor = 16711680; }},
        {"colour with 0x", "[mainform]\nbackcolor=0xFF0000",
         [](TState& s) { s.Window.BackColor = 16711680; }},
        {"system colour", "[MainForm]\nBackColor=-16777201",
         [](TState& s) { s.Window.BackColor = -16777201; }},
        {"switches off", "[Settings]\nCloseCheck=0\nSortList=0\nSoundsEnabled=0",
         [](TState& s) { s.CloseCheck = s.SortList = s.SoundsEnabled = false; }},
        {"any other number is on", "[Settings]\nCloseCheck=5\nSortList=-1\nSoundsEnabled=$10",
         [](TState&) {}},
        {"folded spelling on", "[Settings]\nFoldSpelling=1",
         [](TState& s) { s.FoldSpelling = true; }},
        {"folded spelling off by default", "[Settings]\nFoldSpelling=", [](TState&) {}},
        {"words are no numbers", "[Settings]\nCloseCheck=nein\nSortList=aus", [](TState&) {}},
        {"keys in the wrong section are not seen",
         "[Settings]\nWindowState=0\n[MainForm]\nSortList=0", [](TState&) {}},
        {"data folder trimmed and ended with a slash",
         "[Settings]\nDatenPath= \t%1 \nDatendateiName=  Telefon.txt ",
         [](TState& s) { s.DatendateiName = "Telefon.txt"; }},
        {"data folder with its slash", "[Settings]\nDatenPath=%1/\nDatendateiName=Telefon.txt",
         [](TState& s) { s.DatendateiName = "Telefon.txt"; }},
        {"file name with a folder", "[Settings]\nDatenPath=%1\nDatendateiName=/alt/Ort/Rezepte.txt",
         [](TState& s) { s.DatendateiName = "Rezepte.txt"; }},
        {"the notes file is no data file", "[Settings]\nDatenPath=%1\nDatendateiName=NOTIZEN.TXT",
         [](TState&) {}},
        {"the notes file behind a folder",
         "[Settings]\nDatenPath=%1\nDatendateiName=/x/notizen.txt", [](TState&) {}},
        {"notes with a non-ASCII twin are a data file",
         "[Settings]\nDatenPath=%1\nDatendateiName=NOTİZEN.TXT",
         [](TState& s) { s.DatendateiName = QStringLiteral("NOTİZEN.TXT"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        // The placeholder is filled by replace, as most cases have none and arg would print a
        // warning for those. The inserted folder has no slash at its end, so "%1" and "%1/" test
        // both spellings, and both must come out as "Texte/".
        QString text = c.lines;
        text.replace("%1", FDir.folder() + "Texte");
        writeIni(text.toUtf8());
        TState expected;
        // Where the file names no data folder, the program's own one is used.
        expected.DatenPath = text.contains("DatenPath") ? texte : programDaten();
        // Runs after DatenPath has been set, so that a case sees the complete expectation and
        // could still change the folder.
        c.expect(expected);
        EXPECT_EQ(load(), expected);
    }
}

// A stored folder is used if it exists and is otherwise created with its parents. If that fails
// the path ends up empty, without falling back to the program's folder, and the load still
// succeeds.
TEST_F(SettingsIniTest, DataFolderIsResolvedAndAStaleFileNameDropped) {
    QDir().mkpath(FDir.path("Texte"));
    // A plain file standing where a folder is wanted: it is no folder itself, and no folder can be
    // created below it. This gives the failing cases without changing any permissions.
    FDir.write("datei", "kein Ordner");
    ASSERT_TRUE(QFile::link(FDir.path("Texte"), FDir.path("verweis")));
    struct Case {
        const char* name;
        QString stored;   // Settings.DatenPath in the file
        QString expected; // Settings.DatenPath after loading
        // The file name survives only together with the folder it was stored for. Once that folder
        // had to be created, was replaced by the program's own or was given up, the name comes
        // back empty.
        bool nameKept;    // whether DatendateiName=Telefon.txt survives
    };
    // Only an empty or blank stored path leads to the program's folder. "datei/Texte" does name a
    // folder, so when it cannot be made the result is "" and not programDaten().
    const Case cases[] = {
        {"existing folder", FDir.path("Texte"), FDir.path("Texte/"), true},
        {"a link to a folder counts as the folder", FDir.path("verweis"), FDir.path("verweis/"),
         true},
        {"missing folder is made again", FDir.path("weg/tief/unten"), FDir.path("weg/tief/unten/"),
         false},
        {"folder that cannot be made", FDir.path("datei/Texte"), "", false},
        {"a file is no folder", FDir.path("datei"), "", false},
        {"empty: the program's folder", "", programDaten(), false},
        {"blanks only: the program's folder", "   ", programDaten(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        writeIni(("[Settings]\r\nDatenPath=" + c.stored + "\r\nDatendateiName=Telefon.txt\r\n")
                     .toUtf8());
        const TState s = load();
        EXPECT_EQ(s.DatenPath, c.expected);
        EXPECT_EQ(s.DatendateiName, c.nameKept ? "Telefon.txt" : "");
        // An empty path stands for no data folder at all, so there is nothing on disk to look for.
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.expected).isDir());
        }
    }
    // The failed attempts must not have replaced or changed the file that stood in the way.
    EXPECT_EQ(readFileBytes(FDir.path("datei")), "kein Ordner");
}

TEST_F(SettingsIniTest, WithoutAUsableProgramFolderTheHomeFolderIsUsed) {
    // The program folder is a file here, so no "Daten" folder can be made below it; the
    // same happens for a program installed where the user may not write.
    const QString blocked = FDir.write("programm", "kein Ordner") + "/";
    struct Case {
        const char* name;
        TDataFolderPlaces places;
        QString expected;
    };
    // The first place is tried with "Daten" below it, the second with "Kelvaro" below it. With the
    // first one blocked, "home/anna" gives "home/anna/Kelvaro/" whether or not it ends with a
    // slash. If both fail, or the second is unknown, the path stays empty.
    const Case cases[] = {
        {"home folder", {blocked, FDir.path("home/anna/")}, FDir.path("home/anna/Kelvaro/")},
        {"home folder without its slash",
         {blocked, FDir.path("home/anna")},
         FDir.path("home/anna/Kelvaro/")},
        {"home folder unusable too", {blocked, FDir.path("programm/anna/")}, ""},
        {"home folder unknown", {blocked, ""}, ""},
        {"home folder unknown, program folder fine",
         {FDir.path("opt/kelvaro/"), ""},
         programDaten()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        // The file names a data file but no folder. The name must be dropped in each case, even
        // where the program's own folder can be used.
        writeIni("[Settings]\r\nDatendateiName=Telefon.txt\r\n");
        TWindowSettings window;
        // Called directly because load() always passes FPlaces. The load has to succeed even when
        // no data folder could be found.
        ASSERT_TRUE(LoadIniFile(iniPath(), Settings, window, c.places));
        EXPECT_EQ(Settings.DatenPath, c.expected);
        EXPECT_EQ(Settings.DatendateiName, "");
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.expected).isDir());
        }
    }
}

TEST_F(SettingsIniTest, UnknownHomeFolderMakesNoFolderWhereTheProgramWasStarted) {
    const QString blocked = FDir.write("programm", "kein Ordner") + "/";
    const QString before = QDir::currentPath();
    QDir().mkpath(FDir.path("arbeit"));
    // An empty home path with "Kelvaro/" appended would be a relative path, and the folder would
    // appear in the current folder. The test therefore moves into an empty one, where such a
    // folder would be noticed.
    ASSERT_TRUE(QDir::setCurrent(FDir.path("arbeit")));
    TWindowSettings window;
    const bool loaded = LoadIniFile(iniPath(), Settings, window, {blocked, ""});
    // The current folder belongs to the whole process. It is put back before any result is
    // checked, so that later tests and the removal of the temporary folder do not depend on it.
    QDir::setCurrent(before);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Settings.DatenPath, "");
    EXPECT_TRUE(QDir(FDir.path("arbeit")).isEmpty());
}

TEST_F(SettingsIniTest, AFileThatCannotBeReadChangesNothing) {
    // Apart from FoldSpelling, each value here differs from its default. A load that reset the
    // settings first, or stopped halfway through, would therefore show up in the comparison.
    const TState before{{0, 255, 2, 3, "Liberation Serif", 20, true},
                        false,
                        "/irgendwo/",
                        "Liste.txt",
                        false,
                        false};
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The NUL case passes its length because QByteArray would otherwise stop at the NUL: 12 bytes
    // for the section line, 10 for SortList=1, the NUL and the line end make 25. The UTF-16 text
    // has 22 characters and a mark, 46 bytes, so chopping one leaves an odd 45.
    const Case cases[] = {
        {"a folder named like the file", [&] { QDir().mkpath(iniPath()); }},
        {"a NUL in the file", [&] { writeIni(QByteArray("[Settings]\r\nSortList=1\0\r\n", 25)); }},
        {"UTF-16 cut in the middle of a character",
         [&] { writeIni(utf16le("[Settings]\r\nSortList=1").chopped(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a folder or a file under this name. QFile::remove does
        // not delete folders, so both kinds have to be cleared before make() puts the next one
        // there.
        if (QFileInfo(iniPath()).isDir())
            QDir(iniPath()).removeRecursively();
        QFile::remove(iniPath());
        c.make();
        const QByteArray content = readFileBytes(iniPath());
        // Settings and window are both filled with the same known values, so the comparison after
        // the failed load covers everything the load could have touched.
        setState(Settings, before);
        TWindowSettings window = before.Window;
        EXPECT_FALSE(LoadIniFile(iniPath(), Settings, window, FPlaces));
        EXPECT_EQ(currentState(Settings, window), before);
        EXPECT_FALSE(QFileInfo::exists(programDaten())) << "no folder is made either";
        // Saving would overwrite what could not be read: it is refused as well.
        EXPECT_FALSE(SaveIniFile(iniPath(), Settings, window));
        EXPECT_EQ(readFileBytes(iniPath()), content);
    }
    // The last case wrote a regular file, and the refused save must have left one in its place.
    EXPECT_TRUE(QFileInfo(iniPath()).isFile());
}

TEST_F(SettingsIniTest, ANewFileHoldsEveryKeyInOrder) {
    TWindowSettings window;
    window.WindowState = 0;
    window.BackColor = 16711680;
    window.FontCharSet = 238;
    window.FontColor = -16777208;
    window.FontName = "Liberation Sans";
    window.FontSize = 14;
    window.FontBold = true;
    // The empty first member is the window part, which setState ignores: the window settings reach
    // the file through the local object above.
    setState(Settings, {{}, false, "/home/jörg/Texte/", "Bücher.txt", true, false, true});
    ASSERT_TRUE(SaveIniFile(iniPath(), Settings, window));
    // All text fits Windows-1252, so the file has no mark and ö and ü are the single bytes F6 and
    // FC. The literal is split after \xFC because the c of "cher" is a hexadecimal digit and would
    // be read as part of the escape. Lines end with CR LF, with one blank line between the
    // sections.
    EXPECT_EQ(readFileBytes(iniPath()), "[MainForm]\r\n"
                                        "WindowState=0\r\n"
                                        "BackColor=16711680\r\n"
                                        "FontCharSet=238\r\n"
                                        "FontColor=-16777208\r\n"
                                        "FontName=Liberation Sans\r\n"
                                        "FontSize=14\r\n"
                                        "FontStyle=1\r\n"
                                        "\r\n"
                                        "[Settings]\r\n"
                                        "CloseCheck=0\r\n"
                                        "DatenPath=/home/j\xF6rg/Texte/\r\n"
                                        "DatendateiName=B\xFC"
                                        "cher.txt\r\n"
                                        "SortList=1\r\n"
                                        "SoundsEnabled=0\r\n"
                                        "FoldSpelling=1\r\n");
}

TEST_F(SettingsIniTest, WhatWasSavedIsReadBack) {
    QDir().mkpath(FDir.path("Dateł"));
    // The window state is 0 here because only 0 and 2 come back unchanged from a load. The folder
    // was created above, as the file name would be dropped with a folder that is missing.
    TState saved{{0, -16777201, 161, 128, "DejaVu Sans Mono", 9, true},
                 false,
                 FDir.path("Dateł/"),
                 "Łódź.txt",
                 false,
                 true,
                 true};
    setState(Settings, saved);
    ASSERT_TRUE(SaveIniFile(iniPath(), Settings, saved.Window));
    // The folder name does not fit Windows-1252: the file is UTF-8 with its mark.
    EXPECT_TRUE(readFileBytes(iniPath()).startsWith("\xEF\xBB\xBF[MainForm]\r\n"));
    // Clears the object that was just saved, so that the values compared next can only come from
    // the file.
    ResetSettings();
    EXPECT_EQ(load(), saved);

    // A minimised window is saved as such and comes back maximised.
    saved.Window.WindowState = 1;
    // Settings still holds what was loaded, so this save changes nothing but the window state. The
    // expected value is then set to 2, since a stored 1 is not accepted on loading.
    ASSERT_TRUE(SaveIniFile(iniPath(), Settings, saved.Window));
    saved.Window.WindowState = 2;
    EXPECT_EQ(load(), saved);
}

TEST_F(SettingsIniTest, HandWrittenContentSurvivesAndColoursAreWrittenInDecimal) {
    QDir().mkpath(FDir.path("Texte"));
    const QString file = "; Von Hand geschrieben\n"
                         "[Drucker]\n"
                         "Name=Büro\n"
                         "\n"
                         "[mainform]\n"
                         "fontsize = 16\n"
                         "Fenster=groß\n"
                         "BackColor=%1\n"
                         "\n"
                         "[Settings]\n"
                         "DatenPath=%2\n"
                         "Extra=1\n"
                         "\n"
                         "[Zuletzt]\n"
                         "Datei=x\n";
    // Known keys keep their place and spelling, and "fontsize = 16" even keeps its blanks because
    // its value did not change. Missing keys are added at the end of their section, before the
    // blank line. Comments, unknown keys and foreign sections stay, while the LF line ends become
    // CR LF.
    const QString expected = "; Von Hand geschrieben\r\n"
                             "[Drucker]\r\n"
                             "Name=Büro\r\n"
                             "\r\n"
                             "[mainform]\r\n"
                             "fontsize = 16\r\n"
                             "Fenster=groß\r\n"
                             "BackColor=16711680\r\n"
                             "WindowState=2\r\n"
                             "FontCharSet=0\r\n"
                             "FontColor=0\r\n"
                             "FontName=Arial\r\n"
                             "FontStyle=0\r\n"
                             "\r\n"
                             "[Settings]\r\n"
                             "DatenPath=%1/\r\n"
                             "Extra=1\r\n"
                             "CloseCheck=1\r\n"
                             "DatendateiName=\r\n"
                             "SortList=1\r\n"
                             "SoundsEnabled=1\r\n"
                             "FoldSpelling=0\r\n"
                             "\r\n"
                             "[Zuletzt]\r\n"
                             "Datei=x\r\n";
    for (const char* blue : {"$FF0000", "0xFF0000", "$ff0000"}) {
        SCOPED_TRACE(blue);
        ResetSettings();
        // For ü and ß, Latin-1 and Windows-1252 have the same bytes, so toLatin1 yields a file in
        // the program's single-byte encoding. The file is rewritten for each spelling, as the save
        // below replaces the colour with its decimal form.
        writeIni(file.arg(blue, FDir.path("Texte")).toLatin1());
        TWindowSettings loaded;
        ASSERT_TRUE(LoadIniFile(iniPath(), Settings, loaded, FPlaces));
        EXPECT_EQ(loaded.BackColor, 16711680);
        EXPECT_EQ(loaded.FontSize, 16);
        ASSERT_TRUE(SaveIniFile(iniPath(), Settings, loaded));
        EXPECT_EQ(QString::fromLatin1(readFileBytes(iniPath())), expected.arg(FDir.path("Texte")));
    }
}

// The encoding found in an existing file is kept on saving, with or without its mark. The Polish
// folder name would not fit Windows-1252, so it is used only with the Unicode encodings.
TEST_F(SettingsIniTest, TheFileKeepsItsEncoding) {
    const QString text = QStringLiteral("[Settings]\r\nNotiz=Grüße\r\n");
    const QString polish = FDir.path("Dateł/");
    QDir().mkpath(polish);
    struct Case {
        const char* name;
        QByteArray before;
        QString datenPath;
        // Only the start is compared, because the keys added by the save follow after it. The
        // literals are split before the e of "Grüße", which would otherwise be taken as another
        // hexadecimal digit.
        QByteArray expectedStart; // the saved file's first bytes
    };
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), FDir.path("Texte/"),
         "\xEF\xBB\xBF[Settings]\r\nNotiz=Gr\xC3\xBC\xC3\x9F"
         "e\r\n"},
        {"UTF-8 without mark", text.toUtf8(), polish,
         "[Settings]\r\nNotiz=Gr\xC3\xBC\xC3\x9F"
         "e\r\n"},
        {"UTF-16 LE", utf16le(text), polish, utf16le("[Settings]\r\nNotiz=Grüße\r\n")},
        {"Windows-1252", EncodeWindows1252(text), FDir.path("Texte/"),
         "[Settings]\r\nNotiz=Gr\xFC\xDF"
         "e\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.before);
        ResetSettings();
        Settings.DatenPath = c.datenPath;
        ASSERT_TRUE(SaveIniFile(iniPath(), Settings, TWindowSettings()));
        const QByteArray after = readFileBytes(iniPath());
        // The bytes are shown in hexadecimal on failure, since a wrong encoding or mark would be
        // hard to recognise in printed text.
        EXPECT_TRUE(after.startsWith(c.expectedStart)) << after.toHex().toStdString();
        ResetSettings();
        TWindowSettings window;
        ASSERT_TRUE(LoadIniFile(iniPath(), Settings, window, FPlaces));
        // Reading the path back shows that the added lines use the same encoding as the old ones.
        // "Texte" does not exist before the load, which creates it and keeps the path.
        EXPECT_EQ(Settings.DatenPath, c.datenPath);
    }
}

TEST_F(SettingsIniTest, SavingFailsWhenTheFileCannotBeWritten) {
    writeIni("[Settings]\r\nSortList=1\r\n");
    // The object has to live until the last check, as the file is meant to be locked while the
    // save is tried. Where the lock has no effect the save could succeed, so the test is skipped
    // instead of failing.
    Unwritable lock(iniPath());
    if (!lock.active())
        GTEST_SKIP() << "the file cannot be made unwritable here";
    Settings.SortList = false;
    EXPECT_FALSE(SaveIniFile(iniPath(), Settings, TWindowSettings()));
    // A failed save must leave the old content complete, neither emptied nor partly written.
    EXPECT_EQ(readFileBytes(iniPath()), "[Settings]\r\nSortList=1\r\n");
}

// Unlike the data folder on loading, the folder of the ini file is not created on demand: it has
// to exist before the first save.
TEST_F(SettingsIniTest, SavingFailsWithoutTheSettingsFolder) {
    EXPECT_FALSE(SaveIniFile(FDir.path("fehlt/Kelvaro.ini"), Settings, TWindowSettings()));
    EXPECT_FALSE(QFileInfo::exists(FDir.path("fehlt")));
}

TEST(SettingsIniPath, IsTheSettingsFolderAndTheProgramName) {
    TSettings settings;
    // The folder is given with its slash at the end, as the other paths in the settings are.
    settings.SettingsPath = "/home/anna/.config/Kelvaro/";
    EXPECT_EQ(IniFilePath(settings), "/home/anna/.config/Kelvaro/Kelvaro.ini");
}

} // namespace

// The constructor creates the folder and the destructor removes it again if nothing was put in.
// The inner blocks end the object's life at a known point, so that the check after each one sees
// the destructor's work.
TEST(SettingsFolder, IsMadeWithItsParentsAndRemovedOnlyWhenEmpty) {
    TempDir temp;
    const QString folder = temp.folder() + "a/b/settings/";
    {
        const TSettingsFolder made(folder);
        EXPECT_TRUE(QDir(folder).exists());
    }
    EXPECT_FALSE(QDir(folder).exists());
    {
        const TSettingsFolder made(folder);
        // Written while the object is alive, so its destructor meets a folder that is not empty
        // and has to leave it and the file alone.
        temp.write("a/b/settings/Kelvaro.ini", "[MainForm]\r\n");
    }
    EXPECT_TRUE(QDir(folder).exists()) << "a folder with files stays";
}
