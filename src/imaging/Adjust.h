#pragma once
// Brightness, contrast and saturation, each −100..100 (clamped), 0 meaning no change.
#include <optional>

#include "imaging/Bitmap.h"
#include "imaging/Geometry.h"

namespace velmora {

// In place, size and alpha untouched; only the pixels inside `area` (clipped) when given.
// Saturation, then brightness, then contrast, each result clamped to 0..255:
// - saturation scales each channel's distance from the pixel's channel mean by (100 + s)/100
//   (−100 grey);
// - brightness scales toward white for b > 0 (v + (255 − v) b/100) and toward black for b < 0
//   (v (100 + b)/100; −100 black);
// - contrast scales the distance from the pivot 128 by (100 + c)/100 for c <= 0 (−100 flat
//   grey 128) and by 100/(100 − c) for c > 0 (capped).
// 0, 0, 0 leaves every pixel exactly as it was.
void AdjustBrightnessContrastSaturation(Bitmap& bitmap, int brightness, int contrast, int saturation,
                                        std::optional<Rect> area = std::nullopt);

}  // namespace velmora
