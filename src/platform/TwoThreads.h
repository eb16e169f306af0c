#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace Kelvaro {

// Runs mine() here and other() on a helper thread at the same time, or other() after
// mine() when no thread is to be had. Returns when both are done; an exception of either
// comes out here.
template <typename Mine, typename Other> void OnTwoThreads(Mine&& mine, Other&& other) {
    std::exception_ptr failed;
    bool helped = false;
    {
        std::jthread helper;
        try {
            helper = std::jthread([&] {
                try {
                    other();
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            helped = true;
        } catch (const std::system_error&) {
            // no thread to be had
        }
        mine();
    }
    if (failed)
        std::rethrow_exception(failed);
    if (!helped)
        other();
}

} // namespace Kelvaro
