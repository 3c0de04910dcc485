/* Draws the updater's images: the window background, the button sprite
 * sheet (normal, hover, pressed, then the same with the keyboard focus) and
 * the progress bar's track and fill.
 * Built and run by draw-art.sh; its output is committed beside it. */
#include <cairo.h>
#include <pango/pangocairo.h>
#include <stdio.h>

/* The point x, y is the top left corner of the text, not its baseline. The words must end in a
   null character, as the length of -1 makes Pango look for it. */
static void text(cairo_t *cr, const char *font, const char *words, double x, double y, double r, double g, double b)
{
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, words, -1);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(description);
    g_object_unref(layout);
}

/* Only builds the path; the caller fills or strokes it. The four quarter circles run clockwise
   from the top right corner, and cairo joins each to the one before with a straight line, which
   gives the sides. The new sub-path keeps a line from an earlier point out of the shape. */
static void rounded(cairo_t *cr, double x, double y, double w, double h, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -G_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, G_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, G_PI / 2, G_PI);
    cairo_arc(cr, x + radius, y + radius, radius, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

/* Returns 0 when the image was written and 1 when it was not, as the other two drawing functions
   do. */
static int background(const char *path)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 630);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0x1F / 255.0, 0x2B / 255.0, 0x38 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.85, 0.45, 0.10);
    cairo_rectangle(cr, 0, 96, 800, 3);
    cairo_fill(cr);
    text(cr, "DejaVu Sans Bold 24", "Vantor TORVEX Firmware Updater", 40, 36, 0.95, 0.95, 0.95);
    cairo_destroy(cr);
    int failed = cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed;
}

static int buttons(const char *path)
{
    const double shades[3][3] = {{0.88, 0.88, 0.88}, {1.0, 0.80, 0.55}, {0.85, 0.45, 0.10}};
    /* Six rows of 44 pixels make the height of 264. */
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 264);
    cairo_t *cr = cairo_create(surface);
    for (int i = 0; i < 6; ++i) {
        const double top = 44 * i;
        /* The three faces repeat for the focused rows: row 4 starts at 176 and takes shade 1, the
           hover face with the focus. */
        const double *shade = shades[i % 3];
        /* The edge line is 1.5 wide and reaches 0.75 outside this path, so an inset of 1 keeps it
           within its own row. */
        rounded(cr, 1, top + 1, 198, 42, 8);
        cairo_set_source_rgb(cr, shade[0], shade[1], shade[2]);
        /* Keeps the path, which the stroke below needs for the edge. */
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.38);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        if (i < 3)
            continue;
        /* The focused button: a bright orange ring over the edge, and a white
         * line inside it that keeps it apart from every face, the orange one
         * of the pressed button too. */
        rounded(cr, 1.5, top + 1.5, 197, 41, 7.5);
        cairo_set_source_rgb(cr, 1.0, 0.58, 0.20);
        /* Centred 1.5 inside the row, the ring covers the outermost 3 pixels and does not spill
           into the next row. */
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        rounded(cr, 4, top + 4, 192, 36, 5);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    int failed = cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed;
}

static int progress(const char *path)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 48);
    cairo_t *cr = cairo_create(surface);
    /* The track takes the upper 24 rows and the fill the lower 24, both of the same shape. */
    rounded(cr, 0.5, 0.5, 599, 23, 6);
    cairo_set_source_rgb(cr, 0.28, 0.29, 0.32);
    cairo_fill(cr);
    rounded(cr, 0.5, 24.5, 599, 23, 6);
    cairo_set_source_rgb(cr, 0.85, 0.45, 0.10);
    cairo_fill(cr);
    cairo_destroy(cr);
    int failed = cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failed;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: draw-art BACKGROUND.png BUTTON.png PROGRESS.png\n");
        return 2;
    }
    /* The bitwise or runs all three even when one fails, where a logical or would stop at the
       first failure. The exit status is then 1, apart from the 2 for wrong arguments. */
    return background(argv[1]) | buttons(argv[2]) | progress(argv[3]);
}
