#include "platform/program.h"

namespace quarvel {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void UseBinaryStandardStreams() {} // POSIX streams never change bytes

} // namespace quarvel
