// The window's line list: through the cases every line list passes, and what it hands on
// to the text area, when, and what it holds back.
#include "session/listing_feed.h"

#include "platform/errors.h"
#include "tests/gtest_extra.h"
#include "tests/line_list_cases.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::test {
namespace {

// A feed with the session's chunk size, its text gathered as the front end shows it.
struct ListingFeedMaker {
    explicit ListingFeedMaker(const std::string&) {}
    TStrings& List() { return feed; }
    std::string shown;
    ListingFeed feed{256 << 10, [this](std::string&& chunk) { shown += chunk; }, [] {}};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Feed, LineListTest, ListingFeedMaker);

// What a feed told, in order: each chunk handed on, and the save.
class FeedTest : public ::testing::Test {
protected:
    ListingFeed MakeFeed(std::size_t chunkBytes,
                         TextLineEnds ends = TextLineEnds::kLfBetweenLines) {
        return ListingFeed(
            chunkBytes, [this](std::string&& chunk) { told.push_back(chunk); },
            [this] { told.push_back("saved"); }, nullptr, ends);
    }

    TempDir dir;
    std::vector<std::string> told;
};

// Lines go on with their line ends once the next line makes them final, in chunks of at
// least the chunk size; the last line, as Put left it, goes once the file is in place. With
// CR LF, every line ends as in the file, so the text shown is the file's text.
TEST_F(FeedTest, HandsOnFinalLinesInChunksAndTheLastAfterTheSave) {
    const struct {
        TextLineEnds ends;
        std::vector<std::string> told;
    } cases[] = {
        {TextLineEnds::kLfBetweenLines, {"first\nsecond\n", "saved", "THIRD"}},
        {TextLineEnds::kCrLfAsInFile, {"first\r\nsecond\r\n", "saved", "THIRD\r\n"}},
    };
    for (const auto& c : cases) {
        told.clear();
        const std::string listing = dir.File("in.bin.hex");
        ListingFeed feed = MakeFeed(10, c.ends);
        feed.WillSaveTo(listing);
        feed.Add("first");
        feed.AddAscii("second");
        EXPECT_EQ(told, std::vector<std::string>{}) << "the first line is below the chunk size";
        feed.Add("third");
        feed.Put(2, "THIRD");
        EXPECT_THROW(feed.Get(1), std::out_of_range); // handed on: no longer held
        EXPECT_EQ(feed.Save(), 22u);

        EXPECT_EQ(told, c.told);
        EXPECT_EQ(ReadBytes(listing), "first\r\nsecond\r\nTHIRD\r\n");
    }
}

// A listing file that cannot be made fails the save only: every line reaches the text area.
TEST_F(FeedTest, HoldsAFileFailureBackUntilTheSave) {
    const std::string listing = dir.File("missing/in.bin.hex");
    ListingFeed feed = MakeFeed(1);
    feed.WillSaveTo(listing); // the listing file is made here, and fails
    feed.Add("first");
    feed.Add("last");

    EXPECT_THROW_MSG(feed.Save(), CreateFileError,
                     "Cannot create file \"" + listing + "\". " + kMissingFolderReason);
    EXPECT_EQ(told, (std::vector<std::string>{"first\n", "last"}));
    EXPECT_EQ(dir.Entries(), "");
}

} // namespace
} // namespace quarvel::test
