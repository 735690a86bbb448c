// The Win32 text area on a display (run by window_wine_test.sh): the text shown moves into
// the room made for the listing as the Qt text area's does (tests/text_area_cases.h).
#include "tests/text_area_cases.h"
#include "win/memo.h"

#include <Scintilla.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class MemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TMemo::RegisterClasses(GetModuleHandleW(nullptr)); }

    MemoTest()
        : parent_(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    // Each test's memo is a local of the test body, so it is gone before its parent window is
    // destroyed here.
    ~MemoTest() override { DestroyWindow(parent_); }

    LRESULT Send(const TMemo& memo, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(memo.Handle(), message, wParam, lParam);
    }
    std::string Text(const TMemo& memo) {
        // The pointer leads into Scintilla's own buffer and holds only until the next change, so
        // the text is copied out at once.
        const auto* text = reinterpret_cast<const char*>(Send(memo, SCI_GETCHARACTERPOINTER));
        return std::string(text, static_cast<std::size_t>(Send(memo, SCI_GETLENGTH)));
    }

    HWND parent_;
};

// Each row gets a fresh memo, set up in full before the move, then compared with the state it had.
TEST_F(MemoTest, MovingIntoTheRoomKeepsTheView) {
    for (const quarvel::test::TextAreaMoveCase& c : quarvel::test::kTextAreaMoveCases) {
        SCOPED_TRACE(c.name);
        TMemo memo(parent_, 1);
        SetWindowPos(memo.Handle(), nullptr, 0, 0, 380, 200, SWP_NOZORDER); // some lines shown
        memo.SetReadOnly(true);
        memo.SetUndoCollection(false);
        const std::string shown = quarvel::test::ShownLines(c.lines, "\r\n");
        memo.AppendBytes(shown);
        Send(memo, SCI_SETSEL, static_cast<WPARAM>(c.anchor), c.caret);
        Send(memo, SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(c.firstVisibleLine));
        // Scintilla limits how far it scrolls, so this makes sure the row's starting view was
        // really reached.
        ASSERT_EQ(Send(memo, SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);

        void* room = memo.CreateDocument(1 << 20, 1000);
        ASSERT_NE(room, nullptr);
        ASSERT_TRUE(memo.MoveToDocument(room));

        EXPECT_EQ(Text(memo), shown);
        EXPECT_EQ(Send(memo, SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);
        EXPECT_EQ(Send(memo, SCI_GETANCHOR), c.anchor);
        EXPECT_EQ(Send(memo, SCI_GETCURRENTPOS), c.caret);
        EXPECT_TRUE(memo.ReadOnly());
        // Scintilla keeps the read-only flag and undo collection in the document, not the view, so
        // the new document needs them set again.
        EXPECT_EQ(Send(memo, SCI_GETREADONLY), 1);
        EXPECT_EQ(Send(memo, SCI_GETUNDOCOLLECTION), 0);
        memo.AppendBytes("more\r\n");
        EXPECT_EQ(Text(memo), shown + "more\r\n");
        // Appending must not scroll the view to the new end.
        EXPECT_EQ(Send(memo, SCI_GETFIRSTVISIBLELINE), c.firstVisibleLine);
        Send(memo, WM_CHAR, 'x', 1);
        EXPECT_EQ(Text(memo), shown + "more\r\n") << "typed into a read-only text";
    }
}

} // namespace
