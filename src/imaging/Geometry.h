#pragma once
// Geometry: mirroring, exact quarter turns, transposition, the bilinear rotation of a layer,
// cropping and rectangle fills. Every operation carries the alpha plane along when there is one.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "imaging/Bitmap.h"
#include "imaging/Color.h"

namespace velmora {

// A coordinate or size worked out in 64 bits, brought back into int's range (the nearest int).
inline int ClampToInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A pixel rectangle; width or height of 0 or less is an empty rectangle.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

// The part of `r` that lies inside a width × height image (empty when none does).
Rect ClipRect(const Rect& r, int width, int height);

// In place, size unchanged: reverses every row (horizontal) or the order of the rows (vertical).
void FlipHorizontal(Bitmap& bitmap);
void FlipVertical(Bitmap& bitmap);

// New bitmap turned clockwise by `quarterTurnsClockwise` × 90 degrees (any integer; negative turns
// counter-clockwise). Odd counts swap width and height. Exact: pixels are only moved.
Bitmap RotateQuarterTurns(const Bitmap& bitmap, int quarterTurnsClockwise);

// New bitmap with (x, y) -> (y, x): height × width. Mirrors about the main diagonal.
Bitmap Transpose(const Bitmap& bitmap);

// New bitmap holding the part of the rectangle that lies inside the image (so it may be smaller
// than w × h, or empty).
Bitmap Crop(const Bitmap& bitmap, int x, int y, int w, int h);

// In place: the part of the rectangle inside the image becomes `color`; where there is an alpha
// plane it becomes `alpha` there.
void FillRect(Bitmap& bitmap, int x, int y, int w, int h, Color color, std::uint8_t alpha = 255);

// The layer rotation: new bitmap turned clockwise by `angleDegrees`.
// - 0: an unchanged copy; multiples of 90 (any sign): RotateQuarterTurns.
// - Otherwise bilinear about the centre ((w-1)/2, (h-1)/2) of a copy padded by 3 px of `border`;
//   the output is round(|cos|(w+5) + |sin|(h+5)) × round(|sin|(w+5) + |cos|(h+5)) less the 3-px
//   padding on each side (never below 0). Pixels whose source lies outside take `border`; an
//   alpha plane turns alike with 0 outside, while a bitmap without alpha stays opaque.
//   Interpolation weights step in 1/128 of a pixel; values are rounded to nearest.
// An empty bitmap is returned empty.
Bitmap Rotate(const Bitmap& bitmap, int angleDegrees, Color border);

}  // namespace velmora
