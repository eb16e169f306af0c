// A second process for the hand-over tests: it writes requests into the store, holds
// the instance lock or publishes a window caption, as another instance would.
//
//   write <app> <parameters> <setfocus> <close>  writes the request, prints the
//                                                monotonic time in ns after the write
//   lock <name>                                  prints "held", "existed" or "failed";
//                                                holds the lock until stdin closes
//   publish <caption>                            prints "published", keeps the caption
//                                                published until stdin closes
//   heap <words>...                              starts itself again with large heap
//                                                pages; prints "restarted" or "as is",
//                                                whether a big heap block is in "large
//                                                pages", GLIBC_TUNABLES, the words
#include "app/HeapPages.h"
#include "app/InstanceLock.h"
#include "app/ZqRegistry.h"
#include "app/ZqUtils.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace Kelvaro;

namespace {

void waitForStdinToClose() {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

long long monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Whether a big block from the heap is asked for in large pages: the flag "hg" of its
// mapping in /proc/self/smaps.
bool inLargePages(const void* block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        // A mapping's first line starts with its range; the others with a name and ':'.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2)
            inside = from <= at && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "heap") == 0) {
        const bool restarted = StartWithLargeHeapPages(argv);
        const char* now = std::getenv("GLIBC_TUNABLES");
        void* block = std::malloc(64u << 20);
        std::printf("%s\n%s\n%s\n", restarted ? "restarted" : "as is",
                    inLargePages(block) ? "large pages" : "small pages", now ? now : "(none)");
        std::free(block);
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        std::printf("%s\n", std::getenv("KELVARO_GROSSE_SEITEN") ? "marked" : "unmarked");
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "write") == 0) {
        TRegistrySettings settings;
        settings.Parameters = QString::fromUtf8(argv[3]);
        settings.SetFocus = QString::fromUtf8(argv[4]);
        settings.Close = QString::fromUtf8(argv[5]);
        const bool ok = WriteRegistrySettings(QString::fromUtf8(argv[2]), settings);
        std::printf("%lld\n", monotonicNs());
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        TInstanceLock lock(QString::fromUtf8(argv[2]));
        say(lock.Held() ? "held" : lock.AlreadyExisted() ? "existed" : "failed");
        waitForStdinToClose();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "publish") == 0) {
        TCaptionPublisher publisher;
        if (!publisher.Publish(QString::fromUtf8(argv[2])))
            return 1;
        say("published");
        waitForStdinToClose();
        return 0;
    }
    std::fprintf(stderr, "usage: see the top of HandOverHelper.cpp\n");
    return 2;
}
