#include "app/ZqUtils.h"
#include "AppTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Kelvaro;

namespace {

const QString Title = QStringLiteral("Kelvaro V1.0");

bool found(const QString& text) {
    return FindWindowByTitle(text).has_value();
}

} // namespace

TEST(FindWindowByTitle, CaptionMustEndWithTheTextAndHoldItNowhereElse) {
    TestUserFolders folders;
    TCaptionPublisher window;
    const struct {
        QString Caption;
        QString Text;
        bool Matches;
    } cases[] = {
        {"Telefon - Kelvaro V1.0", Title, true},
        {"Kelvaro V1.0", Title, true},
        {"Kelvaro V1.0 - Kelvaro V1.0", Title, false}, // twice
        {"Telefon - kelvaro v1.0", Title, false},      // case counts
        {"Kelvaro V1.0 (beendet)", Title, false},
        {"Kelvaro", Title, false},
        {"", Title, false},
        {"Telefon - Kelvaro V1.0", "", false},
        {"aaa", "aa", false}, // first occurrence is not the last
        {"Grüße – Kelvaro V1.0", "Grüße – Kelvaro V1.0", true},
        // Only the first 260 characters of a caption are read.
        {QString(248, u'x') + Title, Title, true},
        {QString(249, u'x') + Title, Title, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window.Publish(c.Caption));
        EXPECT_EQ(found(c.Text), c.Matches) << c.Caption.toStdString();
    }
}

TEST(FindWindowByTitle, FindsTheLiveWindowOfAnotherProcessButNeverACrashedOne) {
    TestUserFolders folders;
    EXPECT_FALSE(found(Title));
    HelperProcess other({"publish", "Rezepte - Kelvaro V1.0"});
    ASSERT_EQ(other.readLine(), "published");
    const auto window = FindWindowByTitle(Title);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->Pid, other.pid());
    EXPECT_EQ(window->Caption, "Rezepte - Kelvaro V1.0");

    other.crash();
    // Its caption file is still there, but nobody holds it any more.
    EXPECT_EQ(QDir(folders.runtime() + "kelvaro-windows").entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(found(Title));
}

TEST(FindWindowByTitle, WithdrawnAndDestroyedWindowsAreGone) {
    TestUserFolders folders;
    {
        TCaptionPublisher window;
        ASSERT_TRUE(window.Publish("A - Kelvaro V1.0"));
        window.Withdraw();
        EXPECT_FALSE(found(Title));
        ASSERT_TRUE(window.Publish("B - Kelvaro V1.0"));
        EXPECT_EQ(FindWindowByTitle(Title)->Caption, "B - Kelvaro V1.0");
        EXPECT_EQ(FindWindowByTitle(Title)->Pid, ::getpid());
    }
    EXPECT_FALSE(found(Title));
    EXPECT_TRUE(QDir(folders.runtime() + "kelvaro-windows").isEmpty());
}

TEST(FindWindowByTitle, MostRecentlyChangedCaptionComesFirst) {
    TestUserFolders folders;
    TCaptionPublisher first;
    TCaptionPublisher second;
    ASSERT_TRUE(first.Publish("Eins - Kelvaro V1.0"));
    QThread::msleep(30); // file times are coarser than a few calls
    ASSERT_TRUE(second.Publish("Zwei - Kelvaro V1.0"));
    EXPECT_EQ(FindWindowByTitle(Title)->Caption, "Zwei - Kelvaro V1.0");
    QThread::msleep(30);
    ASSERT_TRUE(first.Publish("Drei - Kelvaro V1.0"));
    EXPECT_EQ(FindWindowByTitle(Title)->Caption, "Drei - Kelvaro V1.0");
}

TEST(FindWindowByTitle, AnOpenCaptionFolderIsNotTrusted) {
    TestUserFolders folders;
    TCaptionPublisher window;
    ASSERT_TRUE(window.Publish("Telefon - Kelvaro V1.0"));
    QFile::setPermissions(folders.runtime() + "kelvaro-windows",
                          QFile::permissions(folders.runtime() + "kelvaro-windows") |
                              QFile::WriteOther);
    EXPECT_FALSE(found(Title));
    EXPECT_FALSE(window.Publish("Notizen - Kelvaro V1.0"));
}

TEST(TextHelpers, StripAmpersandsAndReverseText) {
    const struct {
        QString Text, Stripped, Reversed;
    } cases[] = {
        {"S&chließen", "Schließen", "neßeilhc&S"},
        {"Daten&ordner:", "Datenordner:", ":rendro&netaD"},
        {"Ohne", "Ohne", "enhO"},
        {"&&&", "", "&&&"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripAmpersands(c.Text), c.Stripped);
        EXPECT_EQ(ReverseText(c.Text), c.Reversed);
    }
    // Code units, not characters: a surrogate pair comes out swapped.
    const QString pair = QString::fromUtf16(u"a\U0001F600");
    const QChar swapped[] = {pair[2], pair[1], pair[0]};
    EXPECT_EQ(ReverseText(pair), QString(swapped, 3));
}

TEST(WindowsOnly, AnswersOnOtherSystems) {
    EXPECT_FALSE(IsWindows64());
    EXPECT_EQ(GetProgramFilesDir(), "");
}

// ---- Desktop entries ----

namespace {

QStringList linesOf(const QString& path) {
    return QString::fromUtf8(readFileBytes(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(CreateShellLink, WritesAnExecutableDesktopEntry) {
    TempDir dir;
    const struct {
        QString Target;
        QStringList Arguments;
        QString Description, WorkDir;
        QStringList Expected; // lines after "[Desktop Entry]"
    } cases[] = {
        {"/opt/kelvaro/kelvaro",
         {},
         "Kelvaro",
         "",
         {"Type=Application", "Version=1.0", "Name=Kelvaro", "Exec=/opt/kelvaro/kelvaro",
          "Path=/opt/kelvaro", "Terminal=false"}},
        // Blanks and the characters a desktop parses quote the target; "%" is doubled;
        // backslashes are escaped once for the quotes and once for the file.
        {"/home/a b/Kel$varo \"1\" 100%",
         {"--x", "a b"},
         "Meine Liste",
         "/srv/Daten",
         {"Type=Application", "Version=1.0", "Name=Meine Liste",
          R"(Exec="/home/a b/Kel\\$varo \\"1\\" 100%%" --x "a b")", "Path=/srv/Daten",
          "Terminal=false"}},
        {"/usr/bin/kelvaro",
         {},
         "Zwei\nZeilen",
         "",
         {"Type=Application", "Version=1.0", R"(Name=Zwei\nZeilen)", "Exec=/usr/bin/kelvaro",
          "Path=/usr/bin", "Terminal=false"}},
    };
    for (const auto& c : cases) {
        const QString link = dir.path("kelvaro.desktop");
        ASSERT_TRUE(CreateShellLink(link, c.Target, c.Arguments, c.Description, c.WorkDir));
        const QStringList lines = linesOf(link);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "[Desktop Entry]");
        EXPECT_EQ(lines.mid(1), c.Expected);
        EXPECT_TRUE(QFileInfo(link).isExecutable());
    }
}

TEST(CreateShellLink, FailsWhenTheFileCannotBeWritten) {
    TempDir dir;
    QDir().mkpath(dir.path("folder"));
    EXPECT_FALSE(CreateShellLink(dir.path("missing/kelvaro.desktop"), "/usr/bin/kelvaro", {},
                                 "Kelvaro", ""));
    EXPECT_FALSE(CreateShellLink(dir.path("folder"), "/usr/bin/kelvaro", {}, "Kelvaro", ""));
    EXPECT_FALSE(CreateShellLink("", "/usr/bin/kelvaro", {}, "Kelvaro", ""));
    EXPECT_TRUE(QDir(dir.path("folder")).isEmpty());
}

// ---- Opening files ----

namespace {

// A stand-in for the desktop's opener and for a started program: it records its
// working folder and its arguments, one per line.
class RecordingOpener {
public:
    explicit RecordingOpener(TestUserFolders& folders) : FRecord(folders.path("record")) {
        const QString bin = folders.path("bin");
        const QByteArray script = "#!/bin/sh\n"
                                  "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                  QFile::encodeName(FRecord) +
                                  ".new\"\n"
                                  "mv \"" +
                                  QFile::encodeName(FRecord) + ".new\" \"" +
                                  QFile::encodeName(FRecord) + "\"\n";
        for (const QString name : {"xdg-open", "program"}) {
            writeFileBytes(bin + "/" + name, script);
            QFile::setPermissions(bin + "/" + name,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        FProgram = bin + "/program";
        folders.set("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    }
    QString program() const { return FProgram; }
    // The recorded lines once the opener has run; empty if it never does.
    QStringList waitForRecord() {
        if (!waitUntil([&] { return QFileInfo::exists(FRecord); }, 10000))
            return {};
        QStringList lines = QString::fromUtf8(readFileBytes(FRecord)).split(u'\n');
        lines.removeLast();
        QFile::remove(FRecord);
        return lines;
    }

private:
    QString FRecord;
    QString FProgram;
};

} // namespace

TEST(OpenTextFile, HandsTheFileToTheDesktopsOpenerAsOneArgument) {
    TestUserFolders folders;
    RecordingOpener opener(folders);
    const QString name = folders.path("docs/Hilfe 'mit' \"allem\" $(touch pwned); x.txt");
    writeFileBytes(name, "Hilfe\r\n");

    EXPECT_TRUE(OpenTextFile(name));
    const QStringList record = opener.waitForRecord();
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[1], name);
    EXPECT_FALSE(QFileInfo::exists(folders.path("pwned")));
    EXPECT_FALSE(QFileInfo::exists(folders.path("docs/pwned")));
}

TEST(OpenTextFile, MissingFilesAndFoldersAreRefused) {
    TestUserFolders folders;
    EXPECT_FALSE(OpenTextFile(folders.path("nicht-da.txt")));
    EXPECT_FALSE(OpenTextFile(folders.path("home")));
    EXPECT_FALSE(OpenTextFile(""));
}

TEST(ShellOpen, OpensDocumentsAndStartsProgramsWithTheirArguments) {
    TestUserFolders folders;
    RecordingOpener opener(folders);

    EXPECT_TRUE(ShellOpen(folders.path("home")));
    EXPECT_EQ(opener.waitForRecord().mid(1), QStringList{folders.path("home")});

    EXPECT_TRUE(ShellOpen("-rf"));
    EXPECT_EQ(opener.waitForRecord().mid(1), QStringList{"./-rf"});

    const QStringList arguments{"/update", "a b", "$HOME", ""};
    EXPECT_TRUE(ShellOpen(opener.program(), arguments, folders.path("tmp")));
    EXPECT_EQ(opener.waitForRecord(), QStringList{folders.path("tmp")} + arguments);

    EXPECT_FALSE(ShellOpen(""));
}
