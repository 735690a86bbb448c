// Children for death tests (EXPECT_EXIT) on POSIX systems: a job's outcome as the exit
// status, and jobs run as the user nobody.
#pragma once

#include <functional>

namespace quarvel::test {

// Runs job and ends the process with status 0, or 1 with the failure's message on stderr.
[[noreturn]] void ExitWithOutcome(const std::function<void()>& job);

// The same as the user nobody when the tests run as root, so that permissions apply.
[[noreturn]] void RunAsNobodyAndExit(const std::function<void()>& job);

// The user nobody and that user's group, looked up.
struct User {
    unsigned uid = 0;
    unsigned gid = 0;
};
User Nobody();

} // namespace quarvel::test
