#include "text/GlyphRaster.h"

#include <cstring>

#include FT_OUTLINE_H

#include "base/Error.h"

namespace velmora::text::detail {

GlyphRaster::GlyphRaster(std::shared_ptr<const FaceSource> source, const RasterStyle& style)
    : source_(std::move(source)), style_(style),
      face_(OpenMemoryFace(source_->Bytes(), source_->Index())) {
    if (!face_ || FT_Set_Char_Size(face_.get(), style_.xPpem, style_.yPpem, 72, 72) != 0)
        throw Error(source_->Path() + ": the font cannot be set up at the requested size");
}

const GlyphImage& GlyphRaster::Glyph(std::uint32_t glyphId) {
    // Glyphs of huge fonts are redrawn rather than kept, so a font's cache stays small.
    constexpr std::size_t kMaxCachedBytes = 256 * 1024;
    if (auto it = cache_.find(glyphId); it != cache_.end()) return it->second;
    GlyphImage image = Render(glyphId);
    if (image.bits.size() > kMaxCachedBytes) {
        uncached_ = std::move(image);
        return uncached_;
    }
    return cache_.emplace(glyphId, std::move(image)).first->second;
}

GlyphImage GlyphRaster::Render(std::uint32_t glyphId) const {
    GlyphImage image;
    FT_Face face = face_.get();
    // Snapped to the pixel grid vertically only: horizontally the glyphs keep the proportions the
    // line's advances are measured with, so letters are evenly spaced (full hinting narrows or
    // widens glyphs against their advances and opens gaps). Embedded bitmaps are skipped so the
    // horizontal scaling applies. The rendering below is still strictly two-level.
    if (FT_Load_Glyph(face, glyphId, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return image;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return image;
    if (style_.boldStrength > 0)
        FT_Outline_EmboldenXY(&slot->outline, style_.boldStrength * 64, 0);
    if (style_.oblique) {
        // The same slant FreeType's own oblique synthesis uses (about 12 degrees), about the
        // baseline so the glyph keeps its place on the line.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return image;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.rows == 0 || bitmap.width == 0)
        return image;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = int(bitmap.width);
    image.rows = int(bitmap.rows);
    image.pitch = int((bitmap.width + 7) / 8);
    image.bits.resize(std::size_t(image.pitch) * std::size_t(image.rows));
    const int sourcePitch = bitmap.pitch;
    for (int y = 0; y < image.rows; ++y) {
        // A negative pitch means the rows are stored bottom-up.
        const unsigned char* row = sourcePitch >= 0
                                       ? bitmap.buffer + std::size_t(y) * std::size_t(sourcePitch)
                                       : bitmap.buffer + std::size_t(image.rows - 1 - y) * std::size_t(-sourcePitch);
        std::memcpy(&image.bits[std::size_t(y) * std::size_t(image.pitch)], row, std::size_t(image.pitch));
    }
    return image;
}

}  // namespace velmora::text::detail
