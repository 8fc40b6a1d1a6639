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
void DrawOutline(Bitmap& bitmap, int size, Color color);

// Extrusion toward `angleDegrees` (clockwise from +x): for k = 2..size+1,
// AddSoftShadow(0, trunc(cos a × k), trunc(sin a × k), color).
void DrawVolume(Bitmap& bitmap, int size, Color color, int angleDegrees);

}  // namespace velmora
