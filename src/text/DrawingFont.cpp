#include "text/DrawingFont.h"

#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "text/FaceLookup.h"
#include "text/GlyphRaster.h"

namespace velmora::text {
namespace {

using detail::FaceMetrics;
using detail::GlyphImage;
using detail::GlyphRaster;
using detail::RasterStyle;
using detail::ResolvedFace;

// The em size a height of 0 stands for (12 points at 96 pixels per inch).
constexpr double kDefaultEm = 16;
// Heights and widths beyond this are clamped; glyph images of this size are already large.
constexpr int kMaxPixels = 16384;
constexpr int kMaxPpem = 32768;

struct HbFontDeleter {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct HbBufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

// Desktop TextOut neither kerns nor forms ligatures for simple scripts; a line's width is the sum
// of its characters' widths. Complex scripts are still shaped.
const hb_feature_t kFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// One buffer per thread, reused: shaping is called for every extent.
hb_buffer_t* ThreadBuffer() {
    thread_local std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer(hb_buffer_create());
    return buffer.get();
}

// 26.6 to whole pixels, halves up, as the rasteriser places pens.
int RoundPixels(std::int64_t v) { return int((v + 32) >> 6); }

struct PlacedGlyph {
    std::uint32_t id;
    int x;  // pen position from the line's start
    int y;  // shift upward from the baseline
};

class FreeTypeFont final : public DrawingFont {
public:
    explicit FreeTypeFont(const LogFont& description) : description_(description) {
        const bool bold = description.weight >= 600;
        face_ = detail::ResolveFace(description.face, bold, description.italic);
        const FaceMetrics& m = face_.source->Metrics();
        const double cellUnits = m.winAscent + m.winDescent;

        // Vertical size: an em height, or a cell height that ascent + descent must add up to.
        const int height = std::clamp(description.height, -kMaxPixels, kMaxPixels);
        double yPpem;
        if (height > 0) {
            yPpem = height * m.unitsPerEm / cellUnits;
            ascent_ = int(std::lround(height * m.winAscent / cellUnits));
            descent_ = height - ascent_;
        } else {
            yPpem = height < 0 ? -height : kDefaultEm;
            ascent_ = int(std::lround(yPpem * m.winAscent / m.unitsPerEm));
            descent_ = int(std::lround(yPpem * m.winDescent / m.unitsPerEm));
        }
        // Horizontal size: the natural one, or the one that makes the average width |width|.
        const int width = std::abs(std::clamp(description.width, -kMaxPixels, kMaxPixels));
        double xPpem = yPpem;
        if (width > 0) {
            xPpem = double(width) * m.unitsPerEm / m.avgCharWidth;
            averageWidth_ = width;
        } else {
            averageWidth_ = int(std::lround(xPpem * m.avgCharWidth / m.unitsPerEm));
        }
        // FreeType needs at least a 1/64 pixel em and keeps whole pixels per em in 16 bits.
        xPpem = std::clamp(xPpem, 1.0 / 64, double(kMaxPpem));
        yPpem = std::clamp(yPpem, 1.0 / 64, double(kMaxPpem));
        style_.xPpem = std::lround(xPpem * 64);
        style_.yPpem = std::lround(yPpem * 64);
        // Synthesised bold widens each glyph by about 1/24 em, at least one pixel, like the
        // emboldening desktop APIs do; the advance grows by the same amount.
        if (face_.synthesiseBold) style_.boldStrength = std::max(1, int(std::lround(xPpem / 24)));
        style_.oblique = face_.synthesiseItalic;

        hbFont_.reset(hb_font_create(face_.source->HarfBuzzFace()));
        hb_ot_font_set_funcs(hbFont_.get());
        hb_font_set_scale(hbFont_.get(), int(style_.xPpem), int(style_.yPpem));
        hb_font_set_ppem(hbFont_.get(), unsigned(std::lround(xPpem)), unsigned(std::lround(yPpem)));
        hb_font_make_immutable(hbFont_.get());
    }

    const LogFont& Description() const override { return description_; }
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }
    int AverageCharWidth() const override { return averageWidth_; }
    std::string FamilyName() const override { return face_.family; }

    TextSize Extent(std::string_view utf8) const override {
        int width = 0;
        Shape(utf8, nullptr, &width);
        return {width, CellHeight()};
    }

    void TextOut(Bitmap& target, int x, int y, std::string_view utf8, Color color,
                 std::optional<Color> background) const override {
        std::vector<PlacedGlyph> glyphs;
        int width = 0;
        Shape(utf8, &glyphs, &width);
        if (background) FillRect(target, x, y, width, CellHeight(), *background);
        if (target.Empty()) return;

        std::lock_guard lock(rasterMutex_);
        if (!raster_) raster_ = std::make_unique<GlyphRaster>(face_.source, style_);
        const std::int64_t baseline = std::int64_t(y) + ascent_;
        for (const PlacedGlyph& g : glyphs) {
            const GlyphImage& image = raster_->Glyph(g.id);
            if (image.bits.empty()) continue;
            Blit(target, image, std::int64_t(x) + g.x + image.left,
                 baseline - g.y - image.top, color);
        }
    }

private:
    // Glyph ids and whole-pixel pen positions of a line, and its width. Each advance is rounded
    // to whole pixels on its own, so the width is exactly where the next pen would stand.
    void Shape(std::string_view utf8, std::vector<PlacedGlyph>* out, int* width) const {
        hb_buffer_t* buffer = ThreadBuffer();
        hb_buffer_clear_contents(buffer);
        // Invalid sequences become U+FFFD in the buffer, so any input is safe to shape.
        hb_buffer_add_utf8(buffer, utf8.data(), int(std::min<std::size_t>(utf8.size(), INT32_MAX)), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hbFont_.get(), buffer, kFeatures, unsigned(std::size(kFeatures)));

        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        if (out) out->reserve(count);
        std::int64_t pen = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (out)
                out->push_back({info[i].codepoint, int(pen + RoundPixels(pos[i].x_offset)),
                                RoundPixels(pos[i].y_offset)});
            const int advance = RoundPixels(pos[i].x_advance);
            if (advance != 0) pen += advance + style_.boldStrength;
        }
        *width = int(std::clamp<std::int64_t>(pen, INT32_MIN, INT32_MAX));
    }

    static void FillRect(Bitmap& target, int x, int y, int width, int height, Color c) {
        const int x0 = std::max(x, 0);
        const int y0 = std::max(y, 0);
        const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + width, target.Width()));
        const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + height, target.Height()));
        for (int row = y0; row < y1; ++row) {
            std::uint8_t* p = target.Row(row) + 3 * std::size_t(x0);
            for (int col = x0; col < x1; ++col, p += 3) {
                p[0] = RedOf(c);
                p[1] = GreenOf(c);
                p[2] = BlueOf(c);
            }
        }
    }

    static void Blit(Bitmap& target, const GlyphImage& image, std::int64_t left, std::int64_t top, Color c) {
        const std::int64_t fromX = std::max<std::int64_t>(0, -left);
        const std::int64_t fromY = std::max<std::int64_t>(0, -top);
        const std::int64_t toX = std::min<std::int64_t>(image.width, target.Width() - left);
        const std::int64_t toY = std::min<std::int64_t>(image.rows, target.Height() - top);
        for (std::int64_t gy = fromY; gy < toY; ++gy) {
            std::uint8_t* row = target.Row(int(top + gy));
            const std::uint8_t* bits = &image.bits[std::size_t(gy) * std::size_t(image.pitch)];
            for (std::int64_t gx = fromX; gx < toX; ++gx) {
                if ((gx & 7) == 0 && bits[gx >> 3] == 0) {  // eight blank pixels at once
                    gx += 7;
                    continue;
                }
                if (!((bits[gx >> 3] >> (7 - (gx & 7))) & 1)) continue;
                std::uint8_t* p = row + 3 * std::size_t(left + gx);
                p[0] = RedOf(c);
                p[1] = GreenOf(c);
                p[2] = BlueOf(c);
            }
        }
    }

    LogFont description_;
    ResolvedFace face_;
    RasterStyle style_;
    int ascent_ = 0;
    int descent_ = 0;
    int averageWidth_ = 0;
    std::unique_ptr<hb_font_t, HbFontDeleter> hbFont_;  // immutable: shaping is thread-safe

    // Glyph images are made on first drawing, so fonts made only to measure (the auto-fit loop)
    // never open a FreeType face.
    mutable std::mutex rasterMutex_;
    mutable std::unique_ptr<GlyphRaster> raster_;
};

// Halves away from zero, as the desktop's MulDiv rounds.
int RoundedRatio(int value, int numerator, int denominator) {
    const std::int64_t n = std::int64_t(value) * numerator;
    const std::int64_t magnitude = (std::abs(n) * 2 + denominator) / (2 * std::int64_t(denominator));
    return int(std::clamp<std::int64_t>(n < 0 ? -magnitude : magnitude, -INT32_MAX, INT32_MAX));
}

}  // namespace

std::shared_ptr<const DrawingFont> DrawingFont::Make(const LogFont& description) {
    return std::make_shared<FreeTypeFont>(description);
}

int PointsToHeight(int points) { return -RoundedRatio(points, 96, 72); }
int HeightToPoints(int height) { return -RoundedRatio(height, 72, 96); }

}  // namespace velmora::text
