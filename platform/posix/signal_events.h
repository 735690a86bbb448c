// SIGINT, SIGTERM and SIGHUP as events of a program with threads: no thread is ever
// interrupted by them, so no save is cut short; the program decides when to end.
#pragma once

#include <functional>

namespace quarvel::posix {

// Blocks SIGINT, SIGTERM and SIGHUP in this thread, and so in every thread started later,
// and calls onSignal with each that arrives, on a thread of its own. A signal the process
// was started with ignored (nohup's SIGHUP) stays ignored; SIGXFSZ is ignored, so that a
// file-size limit is an ordinary write error. Call once, before any other thread starts.
void DeliverTerminationSignals(std::function<void(int signal)> onSignal);

// Ends the process as signal would have, so that its status still tells: removes the
// temporary names still remembered, then raises signal with its default action.
[[noreturn]] void EndBySignal(int signal);

} // namespace quarvel::posix
