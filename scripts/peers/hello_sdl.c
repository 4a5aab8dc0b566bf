/* The README's first program in SDL2, without the word: text needs SDL_ttf and a font file. */
#include <SDL2/SDL.h>

/* Opens a window with a software renderer and repaints one blue, black-edged rectangle on white
   until a quit event arrives, then releases the renderer, the window and SDL in that order. */
int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("SDL_Init: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("Hello", 70, 70, 350, 140, 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    SDL_Rect rectangle = {35, 35, 105, 70};
    SDL_Event event;
    int running = 1;
    while (running) {
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = 0;
            }
        }
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
        SDL_RenderFillRect(renderer, &rectangle);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        /* Has to follow the fill: both calls use the same rectangle, so a later fill would paint
           the edge blue. */
        SDL_RenderDrawRect(renderer, &rectangle);
        SDL_RenderPresent(renderer);
        SDL_Delay(16);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
