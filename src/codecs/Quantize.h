#pragma once
// Reduces an image to at most `maxColors` palette entries for GIF. An image that already has few
// enough colours keeps them exactly; otherwise median cut picks the palette and every pixel takes
// its nearest entry.
#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

namespace velmora::codecs {

struct Quantized {
    std::vector<std::uint8_t> palette;  // RGB triples
    std::vector<std::uint8_t> indices;  // one per pixel, row by row
};

// Pixels marked in `skip` (e.g. transparent ones) are left out and get index 0.
Quantized Quantize(const Bitmap& image, int maxColors, const std::vector<bool>* skip = nullptr);

}  // namespace velmora::codecs
