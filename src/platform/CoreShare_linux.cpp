/*
 * Reads the kernel's load figures to count runnable threads, and narrows a started thread's
 * affinity mask to keep it off the caller's core.
 */
#include "platform/CoreShare.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>

namespace Kelvaro {

std::optional<int> RunnableThreads() {
    // The fourth field of /proc/loadavg is "running/total".
    std::FILE* f = std::fopen("/proc/loadavg", "re");
    if (!f)
        return std::nullopt;
    double averages[3];
    int running = 0, total = 0;
    const int read = std::fscanf(f, "%lf %lf %lf %d/%d", &averages[0], &averages[1], &averages[2],
                                 &running, &total);
    std::fclose(f);
    // A line starting "0.20 0.18 0.12 3/512" fills all five fields and gives 3.
    if (read != 5 || running < 1)
        return std::nullopt;
    return running;
}

void MoveToOtherCore(std::thread::native_handle_type AThread) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    // A caller allowed on cores 2 and 3 and running on 2 leaves 3.
    CPU_CLR(here, &allowed);
    if (CPU_COUNT(&allowed) > 0)
        pthread_setaffinity_np(AThread, sizeof allowed, &allowed);
}

} // namespace Kelvaro
