#include "platform/CoreShare.h"

#include <pthread.h>
#include <windows.h>

namespace Kelvaro {

std::optional<int> RunnableThreads() {
    // Windows keeps no count of the threads ready to run that a program may read without
    // sampling the processor times over a while; the search then takes both cores.
    return std::nullopt;
}

void MoveToOtherCore(std::thread::native_handle_type AThread) {
    // std::thread runs on the POSIX-threads layer of MinGW: its handle is a pthread_t.
    const HANDLE thread = pthread_gethandle(AThread);
    DWORD_PTR process = 0, system = 0;
    if (!thread || !::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return;
    const DWORD here = ::GetCurrentProcessorNumber();
    if (here >= sizeof(DWORD_PTR) * 8)
        return;
    const DWORD_PTR others = process & ~(DWORD_PTR{1} << here);
    if (others != 0)
        ::SetThreadAffinityMask(thread, others);
}

} // namespace Kelvaro
