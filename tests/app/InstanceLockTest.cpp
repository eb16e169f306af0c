/*
 * Checks who gets the instance lock when starts overlap, follow each other or crash. TInstanceLock
 * is the start in this process, while HelperProcess is another one that reports its finding as a
 * line of text. The lock file is expected in the runtime folder of TestUserFolders, which each
 * test sets up first.
 */
#include "app/InstanceLock.h"
#include "AppTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Kelvaro;

TEST(InstanceLock, FirstStartHoldsTheLockAndASecondStartSeesIt) {
    TestUserFolders folders;
    {
        TInstanceLock first;
        EXPECT_TRUE(first.Held());
        EXPECT_FALSE(first.AlreadyExisted());
        EXPECT_TRUE(QFileInfo(folders.runtime() + "Kelvaro V1.0").isFile());

        HelperProcess second({"lock", "Kelvaro V1.0"});
        EXPECT_EQ(second.readLine(), "existed");
        // Another lock name is another program.
        HelperProcess other({"lock", "Anderes V2.0"});
        EXPECT_EQ(other.readLine(), "held");
    }
    // The block has ended and first is destroyed, so the same name is free for another process.
    HelperProcess afterwards({"lock", "Kelvaro V1.0"});
    EXPECT_EQ(afterwards.readLine(), "held");
}

TEST(InstanceLock, TheLockDiesWithACrashedInstance) {
    TestUserFolders folders;
    HelperProcess running({"lock", "Kelvaro V1.0"});
    ASSERT_EQ(running.readLine(), "held");
    {
        TInstanceLock second;
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_FALSE(second.Held());
    }
    // The order matters: second was refused while the helper lived, and next must get the lock
    // once it has crashed.
    running.crash();
    TInstanceLock next;
    EXPECT_TRUE(next.Held());
    EXPECT_FALSE(next.AlreadyExisted());
}

TEST(InstanceLock, ProgramsWeStartDoNotInheritIt) {
    TestUserFolders folders;
    auto lock = std::make_unique<TInstanceLock>();
    ASSERT_TRUE(lock->Held());
    // A program started while we hold the lock (a viewer, say) outlives the lock.
    HelperProcess viewer({"publish", "Ansicht"});
    ASSERT_EQ(viewer.readLine(), "published");
    // The viewer is still running here. Had it inherited the lock, next could not hold it.
    lock.reset();
    TInstanceLock next;
    EXPECT_TRUE(next.Held());
}

TEST(InstanceLock, WithoutASafeFolderTheStartRunsAsFirstInstanceWithoutLock) {
    TestUserFolders folders;
    QFile::setPermissions(folders.runtime(),
                          QFile::permissions(folders.runtime()) | QFile::WriteOther);
    // The runtime folder is now writable for others; emptying these two takes away the fallback as
    // well.
    folders.set("XDG_CACHE_HOME", "");
    folders.set("HOME", "");
    TInstanceLock lock;
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.AlreadyExisted());
    EXPECT_FALSE(QFileInfo::exists(folders.runtime() + "Kelvaro V1.0"));
    for (const QString name : {"", "a/b"}) {
        TInstanceLock bad(name);
        EXPECT_FALSE(bad.Held());
        EXPECT_FALSE(bad.AlreadyExisted());
    }
}
