#pragma once
// Layers as a screen draws them: premultiplied 32-bit pixels, one native word each, 0xAARRGGBB
// (the layout of Qt's ARGB32_Premultiplied and most drawing libraries), every pixel counting with
// min(alpha, opacity) as a merge counts it. A view that shows a large layer small takes it
// shrunk here, in one pass, instead of converting every pixel and then scaling.
#include <cstddef>
#include <cstdint>

#include "imaging/Bitmap.h"
#include "imaging/Geometry.h"

namespace velmora {

// Writes the part `part` of `bitmap` (which must lie inside it) as width × height pixels to
// `out`, rows `stride` words apart. At the part's own size each pixel is converted exactly
// (channels rounded, c × a / 255); smaller, each target pixel is the area average of the
// premultiplied source pixels it covers, partly covered ones by their covered fraction. Sizes
// larger than the part's or below 1 are an Error.
void ToPremultipliedArgb(const Bitmap& bitmap, Rect part, int opacity, int width, int height, std::uint32_t* out,
                         std::size_t stride);

}  // namespace velmora
