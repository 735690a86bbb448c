// The text area's lines through the cases every line list must pass, on the offscreen
// platform: added as they come, and staged between BeginUpdate and EndUpdate as the
// window adds a listing.
#include "app/memo.h"
#include "tests/line_list_cases.h"

#include <QApplication>

namespace quarvel::test {
namespace {

struct MemoLinesMaker {
    explicit MemoLinesMaker(const std::string&) {}
    TStrings& List() { return memo.Lines(); }
    TMemo memo;
};

struct StagedMemoLinesMaker {
    explicit StagedMemoLinesMaker(const std::string&) { memo.Lines().BeginUpdate(); }
    ~StagedMemoLinesMaker() { memo.Lines().EndUpdate(); }
    TStrings& List() { return memo.Lines(); }
    TMemo memo;
};

INSTANTIATE_TYPED_TEST_SUITE_P(TextArea, LineListTest, MemoLinesMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(StagedTextArea, LineListTest, StagedMemoLinesMaker);

} // namespace
} // namespace quarvel::test

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
