// The files a window converts in turn, with no window: which one runs, what the progress
// says of it, and what a cancel leaves.
#include "session/file_queue.h"

#include "session/window_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

// Paths made absolute as if the current folder were /here.
FileQueue MakeQueue() {
    return FileQueue(
        [](const std::string& path) { return path.starts_with('/') ? path : "/here/" + path; });
}

struct Step {
    std::string path;
    bool given;
    std::string position;
    bool hasNext;
};

// Takes each file in turn, as the window does after each outcome, saved or failed.
void ExpectRun(FileQueue& files, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        ASSERT_TRUE(files.HasNext()) << step.path;
        const FileQueue::File file = files.TakeNext();
        EXPECT_EQ(file.path, step.path);
        EXPECT_EQ(file.given, step.given) << step.path;
        EXPECT_EQ(files.Position(), step.position) << step.path;
        EXPECT_EQ(files.HasNext(), step.hasNext) << step.path;
    }
}

TEST(FileQueue, AChosenFileRunsAloneAsTheDialogGaveIt) {
    FileQueue files = MakeQueue();
    files.BeginChosen("rel/rom.bin");
    ExpectRun(files, {{"rel/rom.bin", false, "", false}});
}

TEST(FileQueue, GivenFilesRunInTurnMadeAbsoluteAndCounted) {
    FileQueue files = MakeQueue();
    files.BeginGiven({"a.bin", "/d/b.bin", "c.bin"});
    ExpectRun(files, {{"/here/a.bin", true, "1 of 3: a.bin", true},
                      {"/d/b.bin", true, "2 of 3: b.bin", true},
                      {"/here/c.bin", true, "3 of 3: c.bin", false}});
}

TEST(FileQueue, OneGivenFileSaysNoPosition) {
    FileQueue files = MakeQueue();
    files.BeginGiven({"a.bin"});
    ExpectRun(files, {{"/here/a.bin", true, "", false}});
}

TEST(FileQueue, ACancelDropsTheFilesNotStartedAndTellsThem) {
    FileQueue files = MakeQueue();
    files.BeginGiven({"a.bin", "b.bin", "c.bin"});
    files.TakeNext();

    EXPECT_EQ(files.DropRest(), (std::vector<std::string>{"b.bin", "c.bin"}));
    EXPECT_FALSE(files.HasNext());
    EXPECT_EQ(files.DropRest(), std::vector<std::string>{});
    EXPECT_EQ(files.Count(), 3);
}

// A run after another counts afresh, and a chosen file is not taken as given.
TEST(FileQueue, ANewRunStartsAfresh) {
    FileQueue files = MakeQueue();
    files.BeginGiven({"a.bin", "b.bin"});
    files.TakeNext();
    files.DropRest();

    files.BeginChosen("/d/x.bin");
    ExpectRun(files, {{"/d/x.bin", false, "", false}});
    files.BeginGiven({"y.bin", "z.bin"});
    ExpectRun(files, {{"/here/y.bin", true, "1 of 2: y.bin", true},
                      {"/here/z.bin", true, "2 of 2: z.bin", false}});
}

} // namespace
} // namespace quarvel
