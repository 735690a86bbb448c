/*
 * Shares one table of calls, built on first use, among its callers.
 */
#include "platform/windows/system_calls.h"

namespace quarvel::windows {

SystemCalls& Calls() {
    static SystemCalls calls;
    return calls;
}

} // namespace quarvel::windows
