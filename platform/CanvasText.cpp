// Text on the canvas through Pango: fonts by family name (fontconfig finds
// the nearest installed face), sizes in user units, rotation about the anchor.
#include "platform/Canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace platform {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Margin in user units around the canvas beyond which DrawText drops a text.
constexpr double kFarAway = 1e6;
}  // namespace

// Keeps one layout and the description of the last font between calls, since both are costly to
// rebuild for each text. It owns the two Pango objects, and ReleaseText frees them.
struct Canvas::TextCache {
    PangoLayout* layout = nullptr;
    PangoFontDescription* desc = nullptr;
    Font font;
    bool haveFont = false;
};

// Clearing m_text makes a second call harmless and lets PrepareLayout start afresh later.
void Canvas::ReleaseText()
{
    if (!m_text) return;
    if (m_text->layout) g_object_unref(m_text->layout);
    if (m_text->desc) pango_font_description_free(m_text->desc);
    delete m_text;
    m_text = nullptr;
}

// Leaves m_text->layout holding the text and font, fitted to the matrix m_cr has at that moment.
// Callers must therefore set their matrix first.
void Canvas::PrepareLayout(const std::string& text, const Font& font)
{
    if (!m_text) m_text = new TextCache;
    if (!m_text->layout) {
        m_text->layout = pango_cairo_create_layout(m_cr);
        // Unhinted metrics: a text measures the same on the screen, in
        // images and on paper, and scales with its size.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(m_text->layout), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(pango_layout_get_context(m_text->layout), FALSE);
        // A layout does not notice changes to its context by itself and would keep using what it
        // worked out before.
        pango_layout_context_changed(m_text->layout);
    }
    const bool same = m_text->haveFont && m_text->font.family == font.family &&
                      m_text->font.size == font.size && m_text->font.weight == font.weight &&
                      m_text->font.italic == font.italic;
    if (!same) {
        if (m_text->desc) pango_font_description_free(m_text->desc);
        m_text->desc = pango_font_description_new();
        pango_font_description_set_family(m_text->desc,
                                          font.family.empty() ? "Sans" : font.family.c_str());
        // A size that is not finite becomes 12, and others are held between 0.1 and 10000.
        double size = std::isfinite(font.size) ? font.size : 12.0;
        if (size < 0.1) size = 0.1;
        if (size > 10000.0) size = 10000.0;
        // An absolute size is not converted by a resolution: size 12 is passed as 12 * 1024 =
        // 12288 Pango units and gives 12 user units.
        pango_font_description_set_absolute_size(m_text->desc, size * PANGO_SCALE);
        int weight = font.weight;
        if (weight < 100) weight = 100;
        if (weight > 1000) weight = 1000;
        pango_font_description_set_weight(m_text->desc, static_cast<PangoWeight>(weight));
        pango_font_description_set_style(m_text->desc,
                                         font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(m_text->layout, m_text->desc);
        // The font is stored as requested, not as clamped, so that the same request compares equal
        // next time.
        m_text->font = font;
        m_text->haveFont = true;
    }
    // Needed on each call, even with the same font, because the matrix may have changed since the
    // last one.
    pango_cairo_update_layout(m_cr, m_text->layout);
    // Pango wants valid UTF-8; anything else is shown with replacement marks.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(m_text->layout, text.data(), static_cast<int>(text.size()));
    } else {
        // The repaired copy is ended by a null byte, hence the length -1, and belongs to this
        // function until g_free.
        gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        pango_layout_set_text(m_text->layout, fixed, -1);
        g_free(fixed);
    }
}

// Measures in user units under the base matrix, so a transformation in force on the canvas does
// not alter the result. An unusable canvas gives default extents.
TextExtents Canvas::MeasureText(const std::string& text, const Font& font)
{
    TextExtents e;
    if (!Ok()) return e;
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    PrepareLayout(text, font);
    PangoRectangle ink, logical;
    pango_layout_get_extents(m_text->layout, &ink, &logical);
    // Pango counts in 1/1024 units: a width of 51200 is 50. The logical box includes spacing
    // around the glyphs, while the ink box covers only what is painted.
    e.width = static_cast<double>(logical.width) / PANGO_SCALE;
    e.height = static_cast<double>(logical.height) / PANGO_SCALE;
    e.ascent = static_cast<double>(pango_layout_get_baseline(m_text->layout)) / PANGO_SCALE;
    e.inkLeft = static_cast<double>(ink.x) / PANGO_SCALE;
    e.inkTop = static_cast<double>(ink.y) / PANGO_SCALE;
    e.inkWidth = static_cast<double>(ink.width) / PANGO_SCALE;
    e.inkHeight = static_cast<double>(ink.height) / PANGO_SCALE;
    cairo_restore(m_cr);
    return e;
}

void Canvas::DrawText(double x, double y, const std::string& text, const Font& font, Colour colour,
                      double angleDegrees, TextAlign align, TextBaseline baseline, double opacity)
{
    if (!Ok() || text.empty() || !std::isfinite(angleDegrees)) return;
    // Only the anchor goes through ToUser. The base matrix then replaces the current one, so the
    // size and slant of the glyphs depend on the font and the angle alone.
    const CanvasPoint p = ToUser(x, y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (p.x < -kFarAway || p.y < -kFarAway || p.x > m_width + kFarAway || p.y > m_height + kFarAway)
        return;
    cairo_save(m_cr);
    cairo_matrix_t base;
    cairo_matrix_init(&base, m_baseMatrix[0], m_baseMatrix[1], m_baseMatrix[2], m_baseMatrix[3],
                      m_baseMatrix[4], m_baseMatrix[5]);
    cairo_set_matrix(m_cr, &base);
    cairo_translate(m_cr, p.x, p.y);
    // With y pointing down, cairo turns clockwise for positive angles. The minus makes 90 degrees
    // read upwards.
    if (angleDegrees != 0.0) cairo_rotate(m_cr, -angleDegrees * kPi / 180.0);
    // Comes after the rotation so that the layout is fitted to the final matrix.
    PrepareLayout(text, font);
    PangoRectangle logical;
    pango_layout_get_extents(m_text->layout, nullptr, &logical);
    const double w = static_cast<double>(logical.width) / PANGO_SCALE;
    const double h = static_cast<double>(logical.height) / PANGO_SCALE;
    const double asc = static_cast<double>(pango_layout_get_baseline(m_text->layout)) / PANGO_SCALE;
    // The offset from the anchor to the layout's top left corner, in the rotated frame, so
    // alignment follows the direction of the text. With width 80 and ascent 15, Centre and
    // Baseline give -40, -15; Left keeps 0.
    double ox = 0.0, oy = 0.0;
    if (align == TextAlign::Centre) ox = -w / 2.0;
    if (align == TextAlign::Right) ox = -w;
    if (baseline == TextBaseline::Middle) oy = -h / 2.0;
    if (baseline == TextBaseline::Baseline) oy = -asc;
    if (baseline == TextBaseline::Bottom) oy = -h;
    cairo_move_to(m_cr, ox, oy);
    cairo_set_source_rgba(m_cr, ColourRed(colour) / 255.0, ColourGreen(colour) / 255.0,
                          ColourBlue(colour) / 255.0,
                          std::isfinite(opacity) ? std::fmin(1.0, std::fmax(0.0, opacity)) : 1.0);
    pango_cairo_show_layout(m_cr, m_text->layout);
    // The path and current point are not part of what cairo_restore brings back, so they are
    // cleared by hand.
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
}

}  // namespace platform
