// The engine's two line lists through the cases every line list must pass.
#include "engine/line_list.h"
#include "tests/line_list_cases.h"

namespace quarvel::test {
namespace {

// All lines in memory, as a plain list.
struct StringListMaker {
    explicit StringListMaker(const std::string&) {}
    TStrings& List() { return lines; }
    StringList lines;
};

// Lines handed on to the listing file as they come, in pieces.
struct StreamedLinesMaker {
    explicit StreamedLinesMaker(const std::string&) {}
    TStrings& List() { return lines; }
    StreamedLines lines;
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, LineListTest, StringListMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Streamed, LineListTest, StreamedLinesMaker);

} // namespace
} // namespace quarvel::test
