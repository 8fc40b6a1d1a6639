#pragma once
// The layer effects. All work in place, grow the bitmap to the right and downwards only (the
// layer's position is the caller's business), and skip an empty bitmap.
#include "imaging/Bitmap.h"
#include "imaging/Color.h"

namespace velmora {

// Pixels exactly equal to `key` get alpha 0; the others keep their alpha (255 without a plane).
// Size unchanged; always leaves an alpha plane.
void KeyColor(Bitmap& bitmap, Color key);

// The soft shadow primitive. Grows by g = max(2 max(|ox|,|oy|) + trunc(5r), 1) in each direction,
// the content moving to (g div 2, g div 2); added pixels black, alpha 0. The alpha is blurred
// (Gaussian, σ = r, when r > 0; taps over ±ceil(3σ), normalised, rows then columns, end pixels
// repeating, rounded to 0..255), shifted by (ox, oy), and shows in `color` only where the
// original alpha was 0. Throws Error when the grown size passes the pixel limit.
void AddSoftShadow(Bitmap& bitmap, double radius, int offsetX, int offsetY, Color color);

// Hard outline: AddSoftShadow(0, j, i, color) for i, j in −size..size, both non-zero, i outer.
// A size below 1 draws nothing.
void DrawOutline(Bitmap& bitmap, int size, Color color);

// Extrusion toward `angleDegrees` (clockwise from +x): for k = 2..size+1,
// AddSoftShadow(0, trunc(cos a × k), trunc(sin a × k), color). A size below 1 draws nothing.
void DrawVolume(Bitmap& bitmap, int size, Color color, int angleDegrees);

// What an effect will cost, known before it runs, so that a caller can refuse it at once: the
// size it leaves and its work in units of about a nanosecond of one core of an ordinary machine
// (a shadow step costs three per pixel of its grown bitmap and one per 24 multiply-adds of its
// blur). The size is the exact one; the work an upper bound. Once a step's size passes
// `pixelLimit` the rest is not counted: `tooLarge` is set and the size is that step's.
struct EffectCost {
    std::int64_t width = 0, height = 0;
    double work = 0;
    bool tooLarge = false;
};
EffectCost SoftShadowCost(std::int64_t width, std::int64_t height, double radius, int offsetX, int offsetY,
                          std::int64_t pixelLimit);
EffectCost OutlineCost(std::int64_t width, std::int64_t height, int size, std::int64_t pixelLimit);
EffectCost VolumeCost(std::int64_t width, std::int64_t height, int size, int angleDegrees,
                      std::int64_t pixelLimit);

}  // namespace velmora
