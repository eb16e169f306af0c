// The start with large heap pages, seen from a second process: what it started with,
// what it hands on to programs it starts, and its arguments.
#include "support/QtPrinters.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// The sanitizers bring a heap of their own, which the C library's settings do not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool CLibraryHeap = false;
#else
constexpr bool CLibraryHeap = true;
#endif

bool largePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(setting, line) && line.find("[madvise]") != std::string::npos;
}

struct THeapCase {
    const char* Name;
    std::optional<QString> Tunables; // the caller's GLIBC_TUNABLES; nullopt: none
    bool Restarts;
};

TEST(HeapPages, StartsOnceMoreWithLargePagesAndHandsOnTheCallersEnvironment) {
    const QString none = QStringLiteral("(none)");
    const THeapCase cases[] = {
        {"no tunables", std::nullopt, true},
        {"empty tunables", QString(), true},
        {"other tunables", QStringLiteral("glibc.malloc.tcache_count=5"), true},
        {"the caller's own choice", QStringLiteral("glibc.malloc.hugetlb=0"), false},
    };
    const QStringList words = {QStringLiteral("zwei Wörter"), QString(), QStringLiteral("-x")};
    for (const THeapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (c.Tunables)
            env.insert(QStringLiteral("GLIBC_TUNABLES"), *c.Tunables);
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(KELVARO_HANDOVER_HELPER), QStringList{"heap"} + words);
        ASSERT_TRUE(helper.waitForFinished(30000));
        ASSERT_EQ(helper.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n');
        ASSERT_EQ(lines.size(), 8) << lines.join(u'|').toStdString();
        const bool restarts = c.Restarts && largePagesOnRequest();
        const QString callers = c.Tunables ? *c.Tunables : none;
        EXPECT_EQ(lines[0], restarts ? "restarted" : "as is");
        EXPECT_EQ(lines[1], restarts && CLibraryHeap ? "large pages" : "small pages");
        EXPECT_EQ(lines[2], callers); // what programs started from here get
        EXPECT_EQ(lines.mid(3, 3), words);
        EXPECT_EQ(lines[6], "unmarked");
    }
}

} // namespace
