// How a window fits its screen, the same rule in every window: it opens at its designed
// size where the work area (the screen less its task bars) has room for it, else it takes
// the work area, and the controls that fill the window shrink with it so that their edges
// and scroll bars stay in reach. Sizes are in the window toolkit's own pixels.
#pragma once

namespace quarvel {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// The window's outer box (its frame included) no larger than the work area, moved from
// where it is just as far as it takes to lie inside it.
Box FitInside(const Box& window, const Box& workArea);

// A control's length along one axis, designed as `designed` in a client area designed as
// `designedClient` long, when the client area is `client` long: shorter by as much as the
// client area is, never negative, never longer than designed.
int ShrunkWith(int designed, int designedClient, int client);

} // namespace quarvel
