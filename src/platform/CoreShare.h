#pragma once

#include <optional>
#include <thread>

namespace Kelvaro {

// How a search shares the machine's cores.

// How many threads are ready to run at this moment, the calling one included; nullopt
// where the system does not tell.
std::optional<int> RunnableThreads();

// Lets a thread that was just started run on another core than the calling thread's.
// A new thread otherwise waits for a while on its starter's core before the system moves
// it to an idle one: for a search of a few milliseconds, that is most of it. Does nothing
// where the system offers no such choice or there is no other core.
void MoveToOtherCore(std::thread::native_handle_type AThread);

} // namespace Kelvaro
