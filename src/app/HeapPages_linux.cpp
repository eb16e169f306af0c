#include "app/HeapPages.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Kelvaro {
namespace {

constexpr char Tunables[] = "GLIBC_TUNABLES";
constexpr char HugePagesTunable[] = "glibc.malloc.hugetlb";
// Set only between the two starts: "=" and the caller's GLIBC_TUNABLES, or "-" when the
// caller had none.
constexpr char Restarted[] = "KELVARO_GROSSE_SEITEN";

// Large pages for memory that asks for them: the system's setting is "madvise". With
// "always" every process has them already, with "never" nobody does.
bool largePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(setting, line) && line.find("[madvise]") != std::string::npos;
}

void restoreTunables(const char* saved) {
    if (saved[0] == '=')
        ::setenv(Tunables, saved + 1, 1);
    else
        ::unsetenv(Tunables);
}

} // namespace

bool StartWithLargeHeapPages(char** argv) {
    if (const char* saved = std::getenv(Restarted)) {
        const std::string copy = saved;
        restoreTunables(copy.c_str());
        ::unsetenv(Restarted);
        return true;
    }
    const char* old = std::getenv(Tunables);
    if ((old && std::strstr(old, HugePagesTunable)) || !largePagesOnRequest())
        return false;
    const std::string saved = old ? std::string("=") + old : std::string("-");
    std::string tunables = old && *old ? std::string(old) + ":" : std::string();
    tunables += HugePagesTunable;
    tunables += "=1";
    if (::setenv(Restarted, saved.c_str(), 1) != 0)
        return false;
    if (::setenv(Tunables, tunables.c_str(), 1) == 0)
        ::execv("/proc/self/exe", argv);
    // Still here: the program could not be started again, and goes on as it is.
    restoreTunables(saved.c_str());
    ::unsetenv(Restarted);
    return false;
}

} // namespace Kelvaro
