/*
 * Checks which folders count as private and where the runtime and temporary folders end up.
 * makeFolder() sets up folders with exact modes, env() passes in an environment made for the test,
 * and modeOf() reads the result back. The later tests go down the choices in order: the preferred
 * folder, then one in the cache folder, then an empty string when neither will do.
 */
#include "app/RuntimeDir.h"
#include "AppTestSupport.h"
#include "app/ZqUtils.h"

#include <QSysInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvaro;

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path) {
    // Zeroed first, so a path that lstat cannot read gives mode 0. lstat looks at a link itself
    // and not at its target.
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st.st_mode & 07777;
}

QString makeFolder(const TempDir& dir, const QString& name, mode_t mode) {
    const QString path = dir.path(name);
    // mkpath is subject to the umask, which would turn 0777 into 0755 under a umask of 022. The
    // chmod that follows sets the exact mode.
    QDir().mkpath(path);
    ::chmod(native(path).constData(), mode);
    return path;
}

QProcessEnvironment env(std::initializer_list<std::pair<QString, QString>> values) {
    // Starts empty, so nothing from the environment of the test run can decide the outcome.
    QProcessEnvironment e;
    for (const auto& [k, v] : values)
        e.insert(k, v);
    return e;
}

// A user id that is not ours, for folders planted by somebody else.
constexpr uid_t OtherUser = 65534;

} // namespace

TEST(RuntimeDir, OnlyOurOwnFoldersThatNobodyElseCanWriteArePrivate) {
    TempDir dir;
    // What counts is a write bit for group or others: 0720 fails by the group's, 0702 by the
    // others'. The sticky bit in 01777 does not make up for it.
    const struct {
        mode_t Mode;
        bool Private;
    } cases[] = {
        {0700, true},  {0755, true},  {0500, true}, // others may look, not write
        {0770, false}, {0720, false}, {0702, false}, {0777, false}, {01777, false},
    };
    for (const auto& c : cases) {
        const QString path = makeFolder(dir, QString::number(c.Mode, 8), c.Mode);
        EXPECT_EQ(IsPrivateFolder(path), c.Private) << std::oct << c.Mode;
        // An existing folder is judged, never repaired.
        EXPECT_EQ(EnsurePrivateFolder(path), c.Private) << std::oct << c.Mode;
        EXPECT_EQ(modeOf(path), c.Mode);
    }
    EXPECT_FALSE(IsPrivateFolder(dir.path("missing")));
    EXPECT_FALSE(IsPrivateFolder(dir.write("file", "x")));
    EXPECT_FALSE(IsPrivateFolder(QString()));
}

TEST(RuntimeDir, LinksAndForeignFoldersAreRefused) {
    TempDir dir;
    const QString real = makeFolder(dir, "real", 0700);
    ASSERT_EQ(::symlink(native(real).constData(), native(dir.path("link")).constData()), 0);
    // The target is private, so it is the link itself that is refused.
    EXPECT_FALSE(IsPrivateFolder(dir.path("link")));
    EXPECT_FALSE(EnsurePrivateFolder(dir.path("link")));

    if (!runningAsRoot())
        GTEST_SKIP() << "handing a folder to another user needs root";
    const QString foreign = makeFolder(dir, "foreign", 0700);
    ASSERT_EQ(::chown(native(foreign).constData(), OtherUser, OtherUser), 0);
    EXPECT_FALSE(IsPrivateFolder(foreign));
    EXPECT_FALSE(EnsurePrivateFolder(foreign));
}

TEST(RuntimeDir, NewFolderIsMadeForTheOwnerAloneWhateverTheUmask) {
    TempDir dir;
    // This umask takes away all permission bits, so a plain mkdir with 0700 would leave a folder
    // of mode 0.
    const mode_t old = ::umask(0777);
    // The result is kept and checked only after the umask is restored, since the umask holds for
    // the whole process.
    const bool made = EnsurePrivateFolder(dir.path("new"));
    ::umask(old);
    EXPECT_TRUE(made);
    EXPECT_EQ(modeOf(dir.path("new")), 0700u);
    // Only the last folder of a path is made, not its missing parents.
    EXPECT_FALSE(EnsurePrivateFolder(dir.path("no/parent")));
}

TEST(RuntimeDir, XdgRuntimeDirIsUsedOnlyWhenPrivate) {
    TempDir dir;
    const QString good = makeFolder(dir, "run-good", 0700);
    const QString open = makeFolder(dir, "run-open", 0777);
    const QString cache = dir.path("cache");
    const QString fallback = cache + "/kelvaro-runtime-" + QSysInfo::machineHostName() + "/";

    EXPECT_EQ(RuntimeDir(env({{"XDG_RUNTIME_DIR", good}, {"XDG_CACHE_HOME", cache}})), good + "/");
    // A runtime folder others can write to, a relative or a missing one: our own
    // folder in the cache folder, made private.
    for (const QString& xdg : {open, QString("run-good"), dir.path("missing"), QString()}) {
        EXPECT_EQ(RuntimeDir(env({{"XDG_RUNTIME_DIR", xdg}, {"XDG_CACHE_HOME", cache}})), fallback)
            << xdg.toStdString();
    }
    EXPECT_EQ(modeOf(fallback), 0700u);
    // Without a cache folder there is nowhere safe.
    EXPECT_EQ(RuntimeDir(env({{"XDG_RUNTIME_DIR", open}})), "");
    // A planted fallback folder is refused too.
    ::chmod(native(fallback).constData(), 0777);
    EXPECT_EQ(RuntimeDir(env({{"XDG_CACHE_HOME", cache}})), "");
}

TEST(TempFolder, IsOurOwnFolderInTheSystemTempFolderNeverItsRoot) {
    TempDir dir;
    // Mode 01777 is that of a usual shared temporary folder: open to everybody, with the sticky
    // bit.
    const QString tmp = makeFolder(dir, "tmp", 01777);
    const QString cache = dir.path("cache");
    // The user id in the name keeps users apart: user 1000 gets kelvaro-1000.
    const QString own = tmp + QStringLiteral("/kelvaro-%1/").arg(::geteuid());
    const auto e = env({{"TMPDIR", tmp}, {"XDG_CACHE_HOME", cache}});

    EXPECT_EQ(GetTempDir(e), own);
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_EQ(GetTempDir(e), own); // found again
    // Somebody took the name with an open folder: ours moves to the cache folder.
    ::chmod(native(own).constData(), 0777);
    EXPECT_EQ(GetTempDir(e), cache + "/kelvaro-tmp/");
    EXPECT_EQ(modeOf(cache + "/kelvaro-tmp"), 0700u);
    // The name in tmp is still taken by the open folder, and without a cache folder no choice is
    // left.
    EXPECT_EQ(GetTempDir(env({{"TMPDIR", tmp}})), "");
}
