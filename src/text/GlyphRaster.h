#pragma once
// Monochrome glyph images of one face at one size, made on demand and kept. Not thread-safe: the
// owner serialises access (a FreeType face serves one thread at a time).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/FaceLookup.h"
#include "text/FreeTypeLibrary.h"

namespace velmora::text::detail {

// A 1-bit image: bit 7 of the first byte of a row is its leftmost pixel.
struct GlyphImage {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int pitch = 0;
    std::vector<std::uint8_t> bits;
};

struct RasterStyle {
    FT_F26Dot6 xPpem = 0;  // 26.6 pixels per em, horizontally and vertically
    FT_F26Dot6 yPpem = 0;
    int boldStrength = 0;  // whole pixels added to each glyph's width when bold is synthesised
    bool oblique = false;  // synthesised italic
};

class GlyphRaster {
public:
    // Throws velmora::Error when FreeType cannot open the face at this size.
    GlyphRaster(std::shared_ptr<const FaceSource> source, const RasterStyle& style);

    // Empty image (no pixels) for glyphs that cannot be loaded or have no outline. The reference
    // is valid until the next call.
    const GlyphImage& Glyph(std::uint32_t glyphId);

private:
    GlyphImage Render(std::uint32_t glyphId) const;

    std::shared_ptr<const FaceSource> source_;  // owns the bytes the face reads
    RasterStyle style_;
    FacePtr face_;
    std::unordered_map<std::uint32_t, GlyphImage> cache_;
    GlyphImage uncached_;  // a glyph too large to keep (poster-sized text)
};

}  // namespace velmora::text::detail
