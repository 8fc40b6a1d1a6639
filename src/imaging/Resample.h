#pragma once
// The fast linear resample: two separable passes (rows, then columns), every channel alike,
// the alpha plane included. A growing axis interpolates linearly between the two nearest source
// pixels (pixel centres aligned); a shrinking or equal axis averages the source pixels falling on
// each target pixel, weighting the partly covered ones by their covered fraction (area average).
// Weights are 12-bit fixed point and the sums exact, so results lie within one level of the
// filter in real numbers and do not depend on which pass runs first; an exact halving is the
// rounded 2 × 2 average.
#include <utility>

#include "imaging/Bitmap.h"

namespace velmora {

// The size a request gives for a width × height image: 0 keeps a side, a negative request counts
// by its absolute value, except −1 which keeps the proportions of the other side (truncated);
// a result below 1 becomes 1.
std::pair<int, int> ResampleSize(int width, int height, int requestWidth, int requestHeight);

// In place: the bitmap takes ResampleSize(...). An empty bitmap is left alone; its own size
// leaves it unchanged.
void Resample(Bitmap& bitmap, int requestWidth, int requestHeight);

// New bitmap of exactly width × height (both >= 1, else Error) resampled from `source`; an empty
// source gives an empty bitmap.
Bitmap Resampled(const Bitmap& source, int width, int height);

}  // namespace velmora
