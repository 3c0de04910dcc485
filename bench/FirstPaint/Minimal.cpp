// The floor for the first-paint measurement: the least a program needs to
// show the updater's window on X11 with SDL2, cairo and pango. An 800 x 630
// window, centred, filled with the updater's background colour and one line
// of text, drawn into the window surface (the X11 driver's image, as the
// updater uses it) and presented; then it waits for its end (SIGTERM or a
// close), repainting when exposed.

#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 630;

void Paint(SDL_Window* window)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr)
        return;
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0x1F / 255.0, 0x2B / 255.0, 0x38 / 255.0);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Connect the TORVEX and choose Update.", -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 24, 24);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    SDL_LockSurface(target);
    SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_RGB888, pixels.data(), kWidth * 4, target->format->format,
                      target->pixels, target->pitch);
    SDL_UnlockSurface(target);
    cairo_surface_destroy(surface);
    SDL_UpdateWindowSurface(window);
}

} // namespace

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_FirstPaintMinimal: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (window == nullptr) {
        std::fprintf(stderr, "bench_FirstPaintMinimal: %s\n", SDL_GetError());
        return 1;
    }
    Paint(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            Paint(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
