// The engine's two line lists through the cases every line list must pass.
#include "engine/line_list.h"
#include "engine/listing_format.h"
#include "tests/line_list_cases.h"

namespace quarvel::test {
namespace {

// All lines in memory, as a plain list.
struct StringListMaker {
    explicit StringListMaker(const std::string&) {}
    TStrings& List() { return lines; }
    TStringList lines;
};

// Every line but the last already written to the listing file.
struct StreamedLinesMaker {
    explicit StreamedLinesMaker(const std::string& listingPath)
        : lines([listingPath] { return OutputFile(listingPath); }) {}
    TStrings& List() { return lines; }
    TStreamedLines lines;
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, LineListTest, StringListMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Streamed, LineListTest, StreamedLinesMaker);

} // namespace
} // namespace quarvel::test
