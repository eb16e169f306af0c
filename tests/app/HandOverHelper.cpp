// A second process for the hand-over tests: it writes requests into the store, holds
// the instance lock or publishes a window caption, as another instance would.
//
//   write <app> <parameters> <setfocus> <close>  writes the request, prints the
//                                                monotonic time in ns after the write
//   lock <name>                                  prints "held", "existed" or "failed";
//                                                holds the lock until stdin closes
//   publish <caption>                            prints "published", keeps the caption
//                                                published until stdin closes
#include "app/InstanceLock.h"
#include "app/ZqRegistry.h"
#include "app/ZqUtils.h"

#include <cstdio>
#include <cstring>
#include <ctime>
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

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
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
