// What every window says, with no window: the error box's text rule and the status strip's
// texts.
#include "platform/errors.h"
#include "session/window_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace quarvel {
namespace {

// Pins the exact wording of the window title, the error box and the status strip by comparing
// returned strings, so a change of wording has to be made here too. Failures go in as exception
// pointers and come out as words inside a status. A status has three parts, the text before the
// path, the path and the text after it; Whole() joins them, while FitStatus shortens the path to a
// given width.
struct TitleCase {
    const char* executable;
    const char* title;
};

TEST(ApplicationTitle, IsTheFileNameToItsFirstPeriodWithTheRestLowered) {
    // The title runs from the last slash to the first period after it, so "/a.b/Name.c" gives
    // "Name" and ".hidden" gives nothing. Lowering works on characters, not bytes: U+0178 becomes
    // U+00FF, whose lead byte differs, while U+0130 stays as it is.
    const TitleCase cases[] = {
        {"/usr/bin/quarvel", "quarvel"},
        {"/opt/TOOL.V2.EXE", "Tool"},
        {"/bin/QUARVEL", "Quarvel"},
        {"qUARVEL", "quarvel"},
        {"/a.b/Name.c", "Name"},
        {"/x/.hidden", ""},
        {"", ""},
        {"/bin/\u00c9COLE\u00c0\u00de.exe", "\u00c9cole\u00e0\u00fe"}, // first kept in full
        {"/bin/X\u00d7\u00dfY", "X\u00d7\u00dfy"}, // times sign and sharp s stay
        {"/bin/A\u0100\u0101\u0139\u0178\u017d\u0130", "A\u0101\u0101\u013a\u00ff\u017e\u0130"},
        {"/bin/\u0394\u0395\u039b\u03a4\u0391", "\u0394\u03b5\u03bb\u03c4\u03b1"},
        {"/bin/\u041c\u0418\u0420\u0401\u0416", "\u041c\u0438\u0440\u0451\u0436"},
        {"/bin/Q\u4e2dAB\xff", "Q\u4e2dab\xff"}, // three-byte and stray bytes as they are
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(ApplicationTitle(c.executable), c.title) << c.executable;
}

struct BoxTextCase {
    const char* message;
    const char* text;
};

TEST(ErrorBoxText, AddsAPeriodAfterCharactersAboveIt) {
    const BoxTextCase cases[] = {
        {"", ""},
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},
        {"in /tmp/", "in /tmp/."}, // "/" sorts just above "."
        {"Done.", "Done."},
        {"a,", "a,"}, // "," sorts below "."
        {"Cannot create file \"x\"", "Cannot create file \"x\""},
        {"trailing ", "trailing "},
        {"caf\u00e9", "caf\u00e9."},
    };
    for (const BoxTextCase& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

// Wraps an exception without throwing it here. The pointer holds exactly the type E, so pass the
// concrete type: a base class would slice off what tells failures apart.
template <class E> std::exception_ptr Failure(E e) {
    return std::make_exception_ptr(std::move(e));
}

TEST(StatusTexts, SayWhatHappenedToWhichFile) {
    EXPECT_EQ(SavedStatus("/d/rom.bin.hex", 12345).Whole(), "Saved /d/rom.bin.hex (12,345 bytes)");
    EXPECT_EQ(SavedStatus("/d/e.bin.hex", 12).Whole(), "Saved /d/e.bin.hex (12 bytes)");
    EXPECT_EQ(SavedStatus("/d/b.bin.hex", 1234567890).Whole(),
              "Saved /d/b.bin.hex (1,234,567,890 bytes)");
    EXPECT_EQ(FailedStatus("/d/nope.bin", Failure(EInOutError(ENOENT))).Whole(),
              "Could not convert /d/nope.bin: File not found.");
    // A changed input has its own sentence, with the path first, instead of "Could not convert".
    EXPECT_EQ(FailedStatus("/d/big.bin", Failure(EInOutError(kErrChanged))).Whole(),
              "/d/big.bin changed while it was read: the listing shown is incomplete and was not "
              "saved");
    EXPECT_EQ(SavedNotAllShownStatus("/d/big.bin.hex", 5381, Failure(std::bad_alloc())).Whole(),
              "Saved /d/big.bin.hex (5,381 bytes); not all of it is shown: Out of memory");
    EXPECT_EQ(CancelledStatus(0).Whole(), "Cancelled: nothing saved");
    EXPECT_EQ(CancelledStatus(1).Whole(), "Cancelled: nothing saved; 1 more file not converted");
    EXPECT_EQ(CancelledStatus(2).Whole(), "Cancelled: nothing saved; 2 more files not converted");
    EXPECT_EQ(QueuePosition(2, 3, "/d/rom.bin"), "2 of 3: rom.bin");
    // A single file needs no position, so the text is empty.
    EXPECT_EQ(QueuePosition(1, 1, "/d/rom.bin"), "");
    EXPECT_EQ(ShowingProgress("/d/rom.bin.hex", 45), "Saved rom.bin.hex; showing 45%");
}

// The path stands apart, for the strip to shorten it alone.
TEST(StatusTexts, KeepThePathApart) {
    // Compares the parts, because Whole() would read the same if the path's boundaries moved.
    EXPECT_EQ(SavedStatus("/d/rom.bin.hex", 12345),
              (StatusText{"Saved ", "/d/rom.bin.hex", " (12,345 bytes)"}));
    EXPECT_EQ(FailedStatus("/d/nope.bin", Failure(EInOutError(ENOENT))),
              (StatusText{"Could not convert ", "/d/nope.bin", ": File not found."}));
}

TEST(StatusTexts, SumUpARunOfSeveralFiles) {
    // The flag says whether the file was saved, and the text why something went wrong. big.bin has
    // both, so it counts among the 3 saved and is listed as not all shown.
    const std::vector<FileVerdict> run = {
        {"/d/a.bin", true, "", ""},
        {"/d/nope.bin", false, "File not found", ""},
        {"/d/big.bin", true, "Out of memory", ""},
        {"/d/c.bin", true, "", ""},
    };
    EXPECT_EQ(RunSummary(run, 4).Whole(),
              "3 of 4 saved; not converted: nope.bin (File not found); not all shown: big.bin "
              "(Out of memory)");
    EXPECT_EQ(RunSummary({run[0], run[3]}, 2).Whole(), "2 of 2 saved");
    EXPECT_EQ(
        RunSummary(
            {run[0], {"/d/b.bin", false, "Cancelled", ""}, {"c\x1b.bin", false, "Cancelled", ""}},
            3)
            .Whole(),
        "1 of 3 saved; not converted: b.bin (Cancelled), c\\x1B.bin (Cancelled)");
    // One file can appear in two lists, as b\x1B.bin does here. The valid two-byte character stays
    // as it is; only the control byte is escaped.
    EXPECT_EQ(RunSummary({run[0],
                          {"/d/\xC5\x91.bin", true, "", "", true},
                          {"/d/b\x1B.bin", true, "Out of memory", "", true}},
                         3)
                  .Whole(),
              "3 of 3 saved; not all shown: b\\x1B.bin (Out of memory); labels differ from the "
              "name: \xC5\x91.bin, b\\x1B.bin");
}

// Each character one unit wide: the path loses its middle first, the rest stays whole.
TEST(StatusTexts, FitTheStripByShorteningThePath) {
    // Counts each byte that does not continue a UTF-8 character, so a two-byte letter or the
    // three-byte ellipsis is one unit wide.
    const auto measure = [](const std::string& text) {
        int width = 0;
        for (char c : text)
            width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return width;
    };
    const StatusText saved{"Saved ", "/data/projects/rom.bin.hex", " (12,345 bytes)"};
    struct Case {
        int width;
        std::string shown;
    };
    // The fixed parts take 6 + 15 = 21 units and the path 26, so 47 fits whole. At 30 the path
    // gets 9: four characters, the ellipsis, four characters. Below 22 the result stops shrinking.
    for (const Case& c : {
             Case{100, "Saved /data/projects/rom.bin.hex (12,345 bytes)"},
             Case{47, "Saved /data/projects/rom.bin.hex (12,345 bytes)"},
             Case{46, "Saved /data/projec\u2026/rom.bin.hex (12,345 bytes)"},
             Case{30, "Saved /dat\u2026.hex (12,345 bytes)"},
             Case{22, "Saved \u2026 (12,345 bytes)"},
             Case{5, "Saved \u2026 (12,345 bytes)"}, // the toolkit cuts the end
         }) {
        EXPECT_EQ(FitStatus(saved, c.width, measure), c.shown) << c.width;
    }
    // The path gets 9 - 4 - 2 = 3 units: one character on each side of the ellipsis.
    EXPECT_EQ(
        FitStatus({"\xC3\xA9t\xC3\xA9 ", "/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", " x"}, 9, measure),
        "\xC3\xA9t\xC3\xA9 /\xE2\x80\xA6\xC3\xA9 x")
        << "cut between characters, never inside one";
    EXPECT_EQ(
        FitStatus({"3 of 4 saved; not converted: nope.bin (File not found)", "", ""}, 10, measure),
        "3 of 4 saved; not converted: nope.bin (File not found)")
        << "no path: the toolkit cuts the end";
}

// A name with escapes, a line end or bytes that are not UTF-8 is shown, never obeyed: the
// status strip and the error box stay one plain line.
TEST(StatusTexts, ShowNamesWithoutObeyingThem) {
    EXPECT_EQ(SavedStatus("/d/evil\x1b]0;PWNED\x07.hex", 5).Whole(),
              "Saved /d/evil\\x1B]0;PWNED\\x07.hex (5 bytes)");
    EXPECT_EQ(FailedStatus("/d/two\nlines", Failure(EInOutError(ENOENT))).Whole(),
              "Could not convert /d/two\\x0Alines: File not found.");
    // 0xE9 would open a three-byte character, but a period follows, so it is shown as an escape.
    EXPECT_EQ(QueuePosition(1, 2, "/d/lat\xe9.bin"), "1 of 2: lat\\xE9.bin");
    EXPECT_EQ(FailureMessage(Failure(std::runtime_error("bad \x1b[2J name"))), "bad \\x1B[2J name");
}

} // namespace
} // namespace quarvel
