// The text area's lines through the cases every line list must pass, on the offscreen
// platform.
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

INSTANTIATE_TYPED_TEST_SUITE_P(TextArea, LineListTest, MemoLinesMaker);

} // namespace
} // namespace quarvel::test

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
