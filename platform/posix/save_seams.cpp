/*
 * Keeps the one table in a function-local static, built at first use.
 */
#include "platform/posix/save_seams.h"

namespace quarvel::posix {

SaveSeams& Seams() {
    static SaveSeams seams;
    return seams;
}

} // namespace quarvel::posix
