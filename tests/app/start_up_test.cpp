// How the program prepares its process before the window starts.
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

// How many heaps (glibc's arenas) the process's threads have taken memory from.
int HeapCount() {
    char* report = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&report, &size);
    ::malloc_info(0, stream);
    std::fclose(stream);
    const std::string text(report, size);
    std::free(report);
    int heaps = 0;
    for (std::size_t at = text.find("<heap nr="); at != std::string::npos;
         at = text.find("<heap nr=", at + 1))
        ++heaps;
    return heaps;
}

// In a child: prepares the process as the program does, lets a second thread take memory,
// and says how many heaps there are.
[[noreturn]] void CountHeapsAfterStartUp(bool addressLimit) {
    if (addressLimit) {
        const rlimit limit{rlim_t{64} << 30, rlim_t{64} << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    quarvel::ShareOneHeapUnderAnAddressLimit();
    std::thread([] { std::free(std::malloc(64)); }).join();
    std::fprintf(stderr, "heaps: %d\n", HeapCount());
    std::exit(0);
}

struct HeapCase {
    const char* name;
    bool addressLimit;
    int heaps; // once a second thread has taken memory
};
void PrintTo(const HeapCase& c, std::ostream* out) {
    *out << c.name;
}

class StartUpHeapTest : public testing::TestWithParam<HeapCase> {};

// Each thread's heap of its own reserves 64 MiB of address space: under a limit they share
// one, and without a limit nothing changes.
TEST_P(StartUpHeapTest, ThreadsTakeMemoryFromTheExpectedHeaps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no thread ran yet
    const HeapCase& c = GetParam();
    EXPECT_EXIT(CountHeapsAfterStartUp(c.addressLimit), testing::ExitedWithCode(0),
                "heaps: " + std::to_string(c.heaps) + "\n");
}

INSTANTIATE_TEST_SUITE_P(, StartUpHeapTest,
                         testing::Values(HeapCase{"AddressLimit", true, 1},
                                         HeapCase{"NoLimit", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
