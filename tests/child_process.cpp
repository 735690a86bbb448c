/*
 * Runs a job in the current process and makes its end the exit status, on request giving up root
 * for the user nobody first.
 */
#include "tests/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace quarvel::test {

void ExitWithOutcome(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::_Exit(1);
    }
    // _Exit skips atexit handlers and static destructors.
    std::_Exit(0);
}

User Nobody() {
    static const User nobody = [] {
        const passwd* entry = ::getpwnam("nobody");
        if (!entry)
            throw std::runtime_error("no user nobody");
        return User{entry->pw_uid, entry->pw_gid};
    }();
    return nobody;
}

void RunAsNobodyAndExit(const std::function<void()>& job) {
    if (::geteuid() == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (::setgid(Nobody().gid) != 0 || ::setuid(Nobody().uid) != 0)
            std::_Exit(3);
        ::prctl(PR_SET_DUMPABLE, 1); // as a process the user started, whose /proc/self is his
    }
    ExitWithOutcome(job);
}

} // namespace quarvel::test
