#pragma once
// The opacity slider shows percent; the state and the record hold 0..255. Both directions keep
// the rounding the program always had, so that a stored value survives an edit untouched:
// 100 -> 255 -> 100 and 50 -> 127 -> 49 (and OK keeps 127).
#include <cstdint>

namespace velmora::marks {

// float32(percent × 2.55), the product taken in double first.
float OpacityFromPercent(int percent);
// The slider position for a stored opacity: trunc(opacity × 0.39215686274509806654), computed in
// extended precision so that 255 gives 100.
int PercentFromOpacity(std::int32_t opacity);
// trunc(opacity) as the record stores it, saturated to the 32-bit range.
std::int32_t StoredOpacity(float opacity);
// The layer opacity a render gives: trunc(opacity) limited to 0..255.
int LayerOpacity(float opacity);

}  // namespace velmora::marks
