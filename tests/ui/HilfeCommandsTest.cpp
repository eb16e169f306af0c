/*
 * Tests the help menu: help texts, the maker's links, the start of the updater and the info box.
 * The fixture opens a window on a small data file, with program and resource folders of its own.
 * Most items are chosen through that window's menu, while some tests build a second THilfeCommands
 * on the same context to supply another maker or retry policy. What would be opened or started is
 * recorded in F.Desktop and message boxes in F.Boxes, so the tests clear these records between
 * actions.
 */
#include "UiTestSupport.h"

#include "app/ZqUtils.h"
#include "ui/HauptMenus.h"
#include "ui/HilfeCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Kelvaro;

namespace {

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    // Whether the variable existed is kept apart from its value, since qgetenv gives an empty
    // array for an unset variable as well as for an empty one. The old value is read in the
    // initialiser list, before qputenv replaces it.
    ScopedEnv(const char* AName, const QString& AValue)
        : FName(AName), FHad(qEnvironmentVariableIsSet(AName)), FOld(qgetenv(AName)) {
        qputenv(AName, AValue.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

class HilfeCommandsTest : public ::testing::Test {
protected:
    // The data file and both paths are in place before the window opens. The paths end in a slash
    // because file names are appended to them directly.
    void SetUp() override {
        F.WriteDatendatei("Einkauf.txt", "Einkauf", {"Brot", "Milch"});
        F.Settings.ProgramPath = F.Temp.folder() + "bin/";
        F.Settings.ResourcePath = F.Temp.folder() + "share/";
        QDir().mkpath(F.Settings.ProgramPath);
        QDir().mkpath(F.Settings.ResourcePath);
        W = F.Open("Einkauf.txt");
    }

    QAction* Action(const char* AName) { return Child<QAction>(*W, AName); }
    bool Hilfe(const char* AItem) { return ChooseMenuItem(*W, "MM_Hilfe", AItem); }
    // The permissions are set last, as they decide whether the menu offers the updater.
    void InstallUpdater(QFile::Permissions APermissions) {
        const QString path = F.Temp.write("bin/ZqUpdater", "#!/bin/sh\n");
        QFile::setPermissions(path, APermissions);
    }
    // The private temporary folder the request goes to, below a TMPDIR of our own.
    QString RequestFile() const {
        // Right only while TMPDIR points to the tmp folder below F.Temp, which the tests arrange
        // with ScopedEnv. For user id 1000 the path ends in tmp/kelvaro-1000/Kelvaro.cfg.
        return F.Temp.folder() + QStringLiteral("tmp/kelvaro-%1/Kelvaro.cfg").arg(::geteuid());
    }

    UiFixture F;
    // Declared after F so that the window is destroyed first, while the settings and recorders in
    // F still exist.
    std::unique_ptr<TForm1_LF> W;
};

} // namespace

TEST_F(HilfeCommandsTest, HelpTextsOpenWhenTheirFilesAreThere) {
    struct TCase {
        const char* Item;
        const char* File;
    } items[] = {{"MM_H_Hilfe", "Kelvaro-Hilfe.txt"},
                 {"MM_H_Kurztasten", "Kurztasten.txt"},
                 {"MM_H_History", "History.txt"}};
    for (const TCase& item : items)
        EXPECT_FALSE(Hilfe(item.Item)) << item.Item << " without its file";

    for (const TCase& item : items) {
        F.Temp.write(QStringLiteral("share/") + item.File, "Text\n");
        F.Desktop.Opened.clear();
        EXPECT_TRUE(Hilfe(item.Item)) << item.Item;
        EXPECT_EQ(F.Desktop.Opened,
                  QStringList{"text: " + F.Settings.ResourcePath + QString::fromUtf8(item.File)});
    }

    // F1 runs the menu's step first: it works with the help there, whatever else is missing.
    QFile::remove(F.Settings.ResourcePath + "History.txt");
    F.Desktop.Opened.clear();
    W->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return W->isActiveWindow(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(F.Desktop.Opened,
              QStringList{"text: " + F.Settings.ResourcePath + "Kelvaro-Hilfe.txt"});
    // The menu has not been chosen from since the file was removed, so the disabled item shows
    // that F1 ran the step for the whole menu.
    EXPECT_FALSE(Action("MM_H_History")->isEnabled());
    QFile::remove(F.Settings.ResourcePath + "Kelvaro-Hilfe.txt");
    F.Desktop.Opened.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_TRUE(F.Desktop.Opened.isEmpty()) << "F1 does nothing without the help";
}

TEST_F(HilfeCommandsTest, LinksGoToTheMakerAndAnEmptyOneIsDisabled) {
    for (const char* item : {"MM_H_Mail", "MM_H_Homepage", "MM_H_Spenden"})
        EXPECT_TRUE(Hilfe(item)) << item << " has a target by default";

    // The links of another build: no homepage.
    QWidget owner;
    QMenuBar bar(&owner);
    const THauptMenus menus = CreateHauptMenus(&bar, &owner);
    THilfeCommands hilfe(
        W->Context(), [] { return TUpdateLook{}; },
        TMakerInfo{"anna@example.org", "", "https://example.org/spenden", {}});
    // Calls the enabling step directly on the second set of menus, whose items start disabled.
    hilfe.MM_HilfeClick(menus);
    EXPECT_TRUE(menus.MM_H_Mail->isEnabled());
    EXPECT_FALSE(menus.MM_H_Homepage->isEnabled());
    EXPECT_TRUE(menus.MM_H_Spenden->isEnabled());
    EXPECT_TRUE(menus.MM_H_Info->isEnabled());

    F.Desktop.Opened.clear();
    for (TMakerLink link : {TMakerLink::Mail, TMakerLink::Homepage, TMakerLink::Spenden})
        hilfe.MM_H_MailHomepageSpendenClick(link);
    // Three links are clicked but only two targets opened: the empty homepage does nothing even
    // when its handler is called past the disabled item.
    EXPECT_EQ(F.Desktop.Opened, QStringList({"mailto:anna@example.org?subject=Kelvaro V1.0",
                                             "https://example.org/spenden"}));
}

TEST_F(HilfeCommandsTest, UpdateIsOfferedOnlyWithAnUpdaterThatCanRun) {
    EXPECT_FALSE(Hilfe("MM_H_Update")) << "no updater";
    InstallUpdater(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(Hilfe("MM_H_Update")) << "an updater that cannot be started";
    InstallUpdater(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The choice below really writes a request, so the temporary folder is redirected first.
    ScopedEnv tmp("TMPDIR", F.Temp.folder() + "tmp");
    QDir().mkpath(F.Temp.folder() + "tmp");
    EXPECT_TRUE(Hilfe("MM_H_Update"));
}

TEST_F(HilfeCommandsTest, UpdateWritesTheRequestFileAndStartsTheUpdater) {
    InstallUpdater(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedEnv tmp("TMPDIR", F.Temp.folder() + "tmp");
    QDir().mkpath(F.Temp.folder() + "tmp");
    const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
    struct TCase {
        const char* Name;
        QString Current; // the data file made current; empty for none
        QFont Font;
        std::int32_t FontColor, BackColor;
        // The lines are the program caption, the window caption, the program path, Kelvaro, font
        // size and name, then the bold flag, font colour and back colour in decimal: 0xFFFFFF
        // gives 16777215 and 0x00FF00 gives 65280. In the UTF-8 case the d is written as an
        // escape, because a plain d is a hex digit and would be read as part of the escape before
        // it.
        QByteArray Expected;
    } cases[] = {
        {"no data file, Tahoma 10, black on white", "", QFont("Tahoma", 10), 0, 0xFFFFFF,
         "Kelvaro V1.0\r\n(Kein Name) - Kelvaro V1.0\r\n" + program +
             "\r\nKelvaro\r\n10 Tahoma\r\n0 0 16777215\r\n"},
        // A system colour is negative; a caption beyond Windows-1252 is kept in UTF-8.
        {"bold, system colour, a name beyond Windows-1252", "Łódź.txt",
         QFont("Arial", 12, QFont::Bold), -16777208, 0x00FF00,
         "\xEF\xBB\xBFKelvaro V1.0\r\n\xC5\x81\xC3\xB3\x64\xC5\xBA.txt - Kelvaro V1.0\r\n" +
             program + "\r\nKelvaro\r\n12 Arial\r\n1 -16777208 65280\r\n"},
    };
    F.WriteDatendatei("Łódź.txt", "Städte", {"Łódź"});
    // The window was opened before this file existed, so the folder is read again for
    // FindDatendateiIndex to find it.
    W->Daten().LoadFiles(F.DataFolder);
    for (const TCase& c : cases) {
        W->Controller().Show(c.Current.isEmpty() ? -1 : W->Daten().FindDatendateiIndex(c.Current),
                             true);
        W->SetMainFont(c.Font, c.FontColor);
        W->SetBackColor(c.BackColor);
        // A request left read-only by an earlier update is replaced.
        if (QFile::exists(RequestFile()))
            QFile::setPermissions(RequestFile(), QFile::ReadOwner);
        F.Desktop.Opened.clear();
        ASSERT_TRUE(Hilfe("MM_H_Update")) << c.Name;
        EXPECT_EQ(readFileBytes(RequestFile()), c.Expected) << c.Name;
        EXPECT_EQ(F.Desktop.Opened,
                  QStringList{"start: " + F.Settings.ProgramPath + "ZqUpdater Kelvaro.cfg"})
            << c.Name;
        EXPECT_TRUE(F.Boxes.Shown.isEmpty()) << F.Boxes.Shown.join('\n');
    }
    // 0x0077 covers the read, write and execute bits of group and others; the owner's bits are not
    // looked at.
    EXPECT_EQ(QFile::permissions(QFileInfo(RequestFile()).path()) & 0x0077, 0)
        << "the folder is private to the user";
}

TEST_F(HilfeCommandsTest, ARequestThatCannotBeWrittenEndsInTheMessage) {
    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
        QString Path; // named in the message
    } cases[] = {
        {"something else has the request's name",
         [] { QDir().mkpath(GetTempDir() + "Kelvaro.cfg"); },
         F.Temp.folder() + "tmp/kelvaro-" + QString::number(::geteuid()) + "/Kelvaro.cfg"},
        // No private folder can be made anywhere: nothing is written to the current folder.
        {"no private temporary folder",
         [&] {
             // A plain file stands where both variables expect a folder, so nothing can be created
             // below either of them.
             F.Temp.write("kein-ordner", "");
             qputenv("TMPDIR", (F.Temp.folder() + "kein-ordner").toLocal8Bit());
             qputenv("XDG_CACHE_HOME", (F.Temp.folder() + "kein-ordner/cache").toLocal8Bit());
         },
         "Kelvaro.cfg"},
    };
    for (const TCase& c : cases) {
        ScopedEnv tmp("TMPDIR", F.Temp.folder() + "tmp");
        ScopedEnv cache("XDG_CACHE_HOME", F.Temp.folder() + "cache");
        QDir().mkpath(F.Temp.folder() + "tmp");
        // Runs after the variables are set, because the first case builds its path from GetTempDir
        // and the second overwrites the variables. ScopedEnv restores the values from before the
        // round in both cases.
        c.Spoil();
        // Pauses are counted instead of waited for. Five attempts have four pauses between them;
        // without a private folder nothing is retried and the count stays 0.
        int pauses = 0;
        THilfeCommands hilfe(
            W->Context(), [] { return TUpdateLook{}; }, TMakerInfo::FromBuild(),
            TRetryPolicy{5, std::chrono::milliseconds(250), [&](std::chrono::milliseconds pause) {
                             EXPECT_EQ(pause.count(), 250);
                             ++pauses;
                         }});
        F.Boxes.Shown.clear();
        F.Desktop.Opened.clear();
        hilfe.MM_H_UpdateClick();
        EXPECT_EQ(F.Boxes.Shown,
                  QStringList{"Error: Es ist ein Fehler beim Aktualisieren aufgetreten!\r\n"
                              "Die Datei \"" +
                              c.Path + "\" konnte nicht gespeichert werden."})
            << c.Name;
        EXPECT_TRUE(F.Desktop.Opened.isEmpty()) << c.Name << ": the updater stays where it is";
        EXPECT_EQ(pauses, c.Path == "Kelvaro.cfg" ? 0 : 4) << c.Name;
        EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/Kelvaro.cfg")) << c.Name;
    }
}

TEST_F(HilfeCommandsTest, InfoNamesTheProgramItsPurposeAndTheMaker) {
    EXPECT_TRUE(Hilfe("MM_H_Info"));
    ASSERT_EQ(F.Boxes.Shown.size(), 1);
    // Only the beginning is compared, since the maker's lines that may follow depend on the build.
    EXPECT_TRUE(F.Boxes.Shown.first().startsWith(
        "Info: Kelvaro V1.0\r\nEs wird ein Textdokument Zeilenweise durchsucht und die "
        "Ergebnisse in einer Liste angezeigt.\r\n"))
        << F.Boxes.Shown.first();

    // With the maker's lines given here the whole text can be compared: they are joined by CRLF,
    // and none follows the last line.
    THilfeCommands hilfe(
        W->Context(), [] { return TUpdateLook{}; },
        TMakerInfo{"", "", "", {"Anna Muster", "Hauptstraße 1", "12345 Musterstadt"}});
    F.Boxes.Shown.clear();
    hilfe.MM_H_InfoClick();
    EXPECT_EQ(F.Boxes.Shown,
              QStringList{"Info: Kelvaro V1.0\r\nEs wird ein Textdokument Zeilenweise durchsucht "
                          "und die Ergebnisse in einer Liste angezeigt.\r\nAnna Muster\r\n"
                          "Hauptstraße 1\r\n12345 Musterstadt"});
}
