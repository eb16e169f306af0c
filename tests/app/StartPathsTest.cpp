/*
 * The tests hand a program path and an invented environment to ComputeStartPaths and
 * GetSpecialFolderPath and compare the folders that come out. As the environment is an argument,
 * the home and configuration folders do not depend on the machine running the tests. The program's
 * file name chooses between the user's configuration folder and the folder beside the program.
 * Real files are needed only for the desktop entry in user-dirs.dirs and for the search for
 * sounds.
 */
#include "app/StartPaths.h"
#include "app/ZqUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Starts from an empty environment and not from that of the process, so a variable a test does not
// name is really unset. If a name is given twice, the later value wins.
QProcessEnvironment env(std::initializer_list<std::pair<QString, QString>> values) {
    QProcessEnvironment e;
    for (const auto& [k, v] : values)
        e.insert(k, v);
    return e;
}

} // namespace

TEST(StartPaths, InstalledNameIgnoresCaseAndKeepsSettingsInConfigFolder) {
    const auto e = env({{"HOME", "/home/anna"}});
    // The name is compared without regard to case, but the link keeps the spelling of the file:
    // "KELVARO" gives "KELVARO.desktop".
    for (const QString name : {"kelvaro", "KELVARO", "Kelvaro"}) {
        const TStartPaths p = ComputeStartPaths("/opt/kv/" + name, e);
        EXPECT_EQ(p.SettingsPath, "/home/anna/.config/Kelvaro/") << name.toStdString();
        EXPECT_EQ(p.DesktopLinkPath, "/home/anna/Desktop/" + name + ".desktop");
        EXPECT_EQ(p.SoundsPath, "/opt/kv/Sounds/");
        // There is no all-users desktop: no link path at all, not a bare file name.
        EXPECT_EQ(p.CommonDesktopLinkPath, "");
    }
}

// The whole file name has to match. "kelvaro-mobil" only begins with the installed name, so its
// settings stay on the stick beside it.
TEST(StartPaths, OtherProgramNameKeepsSettingsBesideItself) {
    const TStartPaths p =
        ComputeStartPaths("/media/stick/kelvaro-mobil", env({{"HOME", "/home/anna"}}));
    EXPECT_EQ(p.SettingsPath, "/media/stick/");
    EXPECT_EQ(p.DesktopLinkPath, "/home/anna/Desktop/kelvaro-mobil.desktop");
    EXPECT_EQ(p.SoundsPath, "/media/stick/Sounds/");
}

TEST(StartPaths, XdgFoldersAreHonoured) {
    TempDir dir;
    // The file lies in the folder that XDG_CONFIG_HOME names below, which is where it is looked
    // for. $HOME in its value is replaced by HOME, giving "/home/bernd/Schreibtisch".
    dir.write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const auto e = env({{"HOME", "/home/bernd"}, {"XDG_CONFIG_HOME", dir.path("cfg")}});
    const TStartPaths p = ComputeStartPaths("/usr/bin/kelvaro", e);
    EXPECT_EQ(p.SettingsPath, dir.path("cfg/Kelvaro/"));
    EXPECT_EQ(p.DesktopLinkPath, "/home/bernd/Schreibtisch/kelvaro.desktop");
}

TEST(StartPaths, UnknownHomeGivesNoLinkAndSettingsBesideProgram) {
    const TStartPaths p = ComputeStartPaths("/usr/bin/kelvaro", QProcessEnvironment());
    EXPECT_EQ(p.SettingsPath, "/usr/bin/");
    EXPECT_EQ(p.DesktopLinkPath, "");
}

// The root folder must stay "/" and not become "//", and a path already ending with a slash is
// returned unchanged.
TEST(SpecialFolders, TrailingSlashIsAddedOnlyOnce) {
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE, env({{"HOME", "/"}})), "/");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE, env({{"HOME", "/home/c/"}})), "/home/c/");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA, env({{"XDG_CONFIG_HOME", "/x/"}})), "/x/");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY, env({{"HOME", "/h"}})), "");
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    EXPECT_EQ(
        GetSpecialFolderPath(CSIDL_APPDATA, env({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
        "/h/.config/");
}

TEST(StartPaths, ResourcesAreFoundBesideTheProgramOrInTheSharedFolder) {
    TempDir dir;
    // Only the first two places get a Sounds folder. The files in the two other folders merely
    // make those exist, and the programs named in the cases are never created: their paths are
    // enough.
    dir.write("build/bin/Sounds/Found.wav", "RIFF");
    dir.write("usr/share/kelvaro/Sounds/Found.wav", "RIFF");
    dir.write("usr/bin/kelvaro-suche", "");
    dir.write("opt/bin/kelvaro-suche", "");
    struct TCase {
        const char* Program;
        const char* Resources; // below the temporary folder
    } cases[] = {
        {"build/bin/kelvaro", "build/bin/"},       // the build tree or an unpacked folder
        {"usr/bin/kelvaro", "usr/share/kelvaro/"}, // installed
        {"opt/bin/kelvaro", "opt/bin/"},           // nothing anywhere: the program folder
    };
    for (const TCase& c : cases) {
        const TStartPaths p = ComputeStartPaths(dir.path(c.Program), env({{"HOME", "/h"}}));
        EXPECT_EQ(p.ResourcePath, dir.path(c.Resources)) << c.Program;
        EXPECT_EQ(p.SoundsPath, dir.path(c.Resources) + "Sounds/") << c.Program;
        // The program folder stays the folder of the executable even where the resources come from
        // the shared one: "usr/bin/" beside "usr/share/kelvaro/".
        EXPECT_EQ(p.ProgramPath, QFileInfo(dir.path(c.Program)).path() + "/") << c.Program;
    }
}
