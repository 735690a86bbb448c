// What every line list must do, whichever way it keeps its lines: one typed test, run once
// per implementation. Each case tells the list where it will be saved before the first
// line, as Convert does. An implementation's test names a maker type that owns one list:
//   struct Maker { explicit Maker(const std::string& listingPath); quarvel::TStrings& List(); };
// and instantiates the suite with INSTANTIATE_TYPED_TEST_SUITE_P(Name, LineListTest, Maker).
#pragma once

#include "engine/line_list.h"
#include "engine/listing.h"
#include "tests/expected_listing.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::test {

template <class Maker> class LineListTest : public ::testing::Test {
protected:
    std::string Input() const { return dir.File("in.bin"); }
    std::string Listing() const { return dir.File("in.bin.hex"); }

    TempDir dir;
};

TYPED_TEST_SUITE_P(LineListTest);

TYPED_TEST_P(LineListTest, CountsLinesAndKeepsTheLastOne) {
    TypeParam maker(this->Listing());
    TStrings& lines = maker.List();
    lines.Clear();
    lines.WillSaveTo(this->Listing());
    EXPECT_EQ(lines.Count(), 0);
    lines.Add("first");
    lines.Add("second");
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(1), "second");
    lines.Put(1, "replaced");
    EXPECT_EQ(lines.Get(1), "replaced");
    EXPECT_EQ(lines.Count(), 2);
}

// Lines added either way, the ASCII-only fast path among them; the last one replaced.
TYPED_TEST_P(LineListTest, SavesEveryLineInWindows1252EndedByCrLf) {
    TypeParam maker(this->Listing());
    TStrings& lines = maker.List();
    lines.WillSaveTo(this->Listing());
    lines.Add("plain");
    lines.AddAscii("");
    lines.AddAscii("\ttab,_");
    lines.Add("caf\xC3\xA9 \xE2\x82\xAC");
    lines.Add(";\xC3\xA9_0:");
    EXPECT_EQ(lines.Get(4), ";\xC3\xA9_0:"); // as added, not as the file holds it
    lines.Put(4, ";\xC3\xA9_");
    EXPECT_EQ(lines.Save(), 30u); // the size of the file
    EXPECT_EQ(ReadBytes(this->Listing()), "plain\r\n\r\n\ttab,_\r\ncaf\xE9 \x80\r\n;\xE9_\r\n");
}

TYPED_TEST_P(LineListTest, SavesAnEmptyListAsAnEmptyFile) {
    TypeParam maker(this->Listing());
    maker.List().WillSaveTo(this->Listing());
    EXPECT_EQ(maker.List().Save(), 0u);
    EXPECT_EQ(ReadBytes(this->Listing()), "");
}

// Sizes from nothing to a listing of a few megabytes, past any chunk a list hands on.
TYPED_TEST_P(LineListTest, HoldsAndSavesTheListingConvertBuilds) {
    for (const std::size_t size : {0, 1, 17, 128, 600'000}) {
        const std::string bytes = RandomBytes(size, static_cast<std::uint32_t>(size));
        WriteBytes(this->Input(), bytes);
        const std::vector<std::string> expected = ListingLines("in.bin", bytes);
        TypeParam maker(this->Listing());
        TStrings& lines = maker.List();
        const SavedListing saved = Convert(this->Input(), lines);
        EXPECT_EQ(lines.Count(), static_cast<int>(expected.size())) << size << " bytes";
        EXPECT_EQ(lines.Get(lines.Count() - 1), expected.back()) << size << " bytes";
        EXPECT_EQ(ReadBytes(this->Listing()), Joined(expected)) << size << " bytes";
        EXPECT_EQ(saved.path, this->Listing());
        EXPECT_EQ(saved.bytes, Joined(expected).size()) << size << " bytes";
    }
}

REGISTER_TYPED_TEST_SUITE_P(LineListTest, CountsLinesAndKeepsTheLastOne,
                            SavesEveryLineInWindows1252EndedByCrLf, SavesAnEmptyListAsAnEmptyFile,
                            HoldsAndSavesTheListingConvertBuilds);

} // namespace quarvel::test
