/*
 * Plain arithmetic that cuts a window to its work area and takes the same loss off lengths inside
 * it.
 */
#include "session/window_layout.h"

#include <algorithm>

namespace quarvel {

Box FitInside(const Box& window, const Box& workArea) {
    Box fitted = window;
    fitted.width = std::min(window.width, workArea.width);
    fitted.height = std::min(window.height, workArea.height);
    // The size is cut first, so the upper bound cannot fall below the lower one, which std::clamp
    // requires.
    fitted.x = std::clamp(window.x, workArea.x, workArea.x + workArea.width - fitted.width);
    fitted.y = std::clamp(window.y, workArea.y, workArea.y + workArea.height - fitted.height);
    return fitted;
}

int ShrunkWith(int designed, int designedClient, int client) {
    return std::clamp(designed + client - designedClient, 0, designed);
}

} // namespace quarvel
