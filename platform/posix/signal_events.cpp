#include "platform/posix/signal_events.h"

#include "platform/posix/temporary_names.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace quarvel::posix {

void DeliverTerminationSignals(std::function<void(int signal)> onSignal) {
    sigset_t awaited;
    sigemptyset(&awaited);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous;
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaddset(&awaited, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &awaited, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    // A peer gone (a FIFO's reader, the display's or the session bus's connection) is an
    // error where it is written, never the silent end of the window.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread([awaited, onSignal = std::move(onSignal)] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&awaited, &signal) == 0)
                onSignal(signal);
        }
    }).detach();
}

void EndBySignal(int signal) {
    RemoveTemporaryNames();
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr); // delivered here, at once
    std::raise(signal);
    std::_Exit(128 + signal); // not reached: the default action of these ends the process
}

} // namespace quarvel::posix
