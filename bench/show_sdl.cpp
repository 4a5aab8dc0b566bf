// Showing windows, SDL2 side: what show_quillby.cpp does, with SDL2 windows whose surfaces
// are filled with the rectangle on each exposure. SDL2 has no text of its own, so there is none.
#include <SDL2/SDL.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Bench.h"

namespace {

// Fills window surfaces in software and builds a timer out of event waits. Each exposure repaints
// the window it names, and a set of window ids shows when all of them have been exposed once,
// which triggers the report. Every pass waits for an event or the end of the period, handles what
// came, then checks the timer. SDL_QUIT ends the loop.
void Draw(SDL_Window* window) {
    // Fetched for each draw, since SDL replaces the surface when the window's size changes.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    const auto [x, y, width, height] = PixelsBetween(BoxFrom, BoxTo);
    // The outline reaches one pixel past the fill: with x 10 and width 5, the fill covers 10 to 14
    // and the right edge lies at 15.
    const SDL_Rect edges[] = {{x, y, width + 1, 1},
                              {x, y + height, width + 1, 1},
                              {x, y, 1, height + 1},
                              {x + width, y, 1, height + 1}};
    const SDL_Rect box = {x, y, width, height};
    SDL_FillRect(surface, &box, SDL_MapRGB(surface->format, 0, 0, 255));
    SDL_FillRects(surface, edges, 4, black);
    SDL_UpdateWindowSurface(window);
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    SetScale(mode.w);
    const int count = WindowCount();
    for (int i = 0; i < count; ++i) {
        SDL_CreateWindow("Window benchmark", Pixels(WindowCorner.X), Pixels(WindowCorner.Y),
                         Pixels(WindowWidth), Pixels(WindowHeight), SDL_WINDOW_SHOWN);
    }
    std::set<Uint32> exposed;
    const int interval = TimerInterval();
    Uint32 lastTick = SDL_GetTicks();
    for (;;) {
        int timeout = -1;
        if (interval > 0) {
            const Uint32 elapsed = SDL_GetTicks() - lastTick;
            // An overdue period gives 0, a wait that returns at once, because the unsigned
            // subtraction would wrap. With an interval of 50, 20 elapsed waits 30 and 60 elapsed
            // waits 0.
            timeout = elapsed >= static_cast<Uint32>(interval) ? 0 : interval - elapsed;
        }
        SDL_Event event;
        const bool got =
            timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        if (got && event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Draw(SDL_GetWindowFromID(event.window.windowID));
            // insert's second is true only for an id not seen before, so repeated exposures aren't
            // counted.
            if (exposed.insert(event.window.windowID).second &&
                static_cast<int>(exposed.size()) == count) {
                ReportShown();
            }
        } else if (got && event.type == SDL_MOUSEBUTTONUP) {
            ReportClick();
        } else if (got && event.type == SDL_QUIT) {
            break;
        }
        // Tested after events as well as timeouts, so steady input can't hold back a tick.
        if (interval > 0 && SDL_GetTicks() - lastTick >= static_cast<Uint32>(interval)) {
            const Uint32 now = SDL_GetTicks();
            ReportLateness(lastTick, now, interval);
            lastTick = now;
        }
    }
    SDL_Quit();
    return 0;
}
