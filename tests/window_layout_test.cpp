// How a window fits its screen's work area, with no window.
#include "session/window_layout.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// Compares two size calculations with fixed numbers: placing a box in a work area, and shortening
// a length along with the client area. Boxes are left, top, width, height, in one coordinate space
// that may go negative.
struct FitCase {
    const char* what;
    Box window, workArea, fitted;
};

TEST(FitInside, KeepsTheSizeWhereItFitsElseTakesTheWorkArea) {
    // A box that fits keeps its size and moves just far enough: left 900 becomes 1280 - 601 = 679,
    // and top 500 becomes 1024 - 675 = 349.
    const FitCase cases[] = {
        {"fits where it is", {10, 20, 601, 675}, {0, 0, 1280, 1024}, {10, 20, 601, 675}},
        {"moved in from the right and below",
         {900, 500, 601, 675},
         {0, 0, 1280, 1024},
         {679, 349, 601, 675}},
        {"moved down past a top task bar", {0, 0, 601, 675}, {0, 40, 1280, 984}, {0, 40, 601, 675}},
        {"too tall: the work area's height",
         {50, 50, 902, 1013},
         {0, 0, 1280, 984},
         {50, 0, 902, 984}},
        {"larger both ways", {-20, -20, 1400, 1100}, {0, 0, 1280, 984}, {0, 0, 1280, 984}},
        {"a second monitor's work area",
         {0, 0, 601, 675},
         {1280, -200, 1024, 600},
         {1280, -200, 601, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitInside(c.window, c.workArea), c.fitted) << c.what;
}

TEST(ShrunkWith, ShrinksAsTheClientAreaDoesAndNeverGrows) {
    EXPECT_EQ(ShrunkWith(628, 675, 675), 628);  // as designed
    // What the client area lacks comes off the length: 628 - (675 - 600) = 553.
    EXPECT_EQ(ShrunkWith(628, 675, 600), 553);  // 75 shorter
    EXPECT_EQ(ShrunkWith(628, 675, 1000), 628); // never longer
    EXPECT_EQ(ShrunkWith(628, 675, 20), 0);     // never negative
}

} // namespace
} // namespace quarvel
