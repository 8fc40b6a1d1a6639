#pragma once
// Small bitmaps for the imaging tests.
#include <cstdint>
#include <random>

#include "imaging/Bitmap.h"

namespace velmora::test {

// Every byte (colour and, when asked, alpha) random but reproducible.
inline Bitmap RandomBitmap(int w, int h, bool withAlpha, std::uint32_t seed = 1) {
    Bitmap b = Bitmap::Uninitialized(w, h, withAlpha);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < b.PixelCount() * 3; ++i) b.Data()[i] = std::uint8_t(rng());
    if (withAlpha)
        for (std::size_t i = 0; i < b.PixelCount(); ++i) b.AlphaData()[i] = std::uint8_t(rng());
    return b;
}

}  // namespace velmora::test
