/*
 * Converts between the slider's percent and the 0..255 opacity, and truncates a float opacity for
 * the record and for a layer.
 */
#include "marks/Opacity.h"

#include <algorithm>
#include <cmath>

namespace velmora::marks {

float OpacityFromPercent(int percent) { return static_cast<float>(double(percent) * 2.55); }

int PercentFromOpacity(std::int32_t opacity) {
    const long double shown = static_cast<long double>(opacity) * 0.39215686274509806654L;
    return static_cast<int>(std::trunc(shown));
}

std::int32_t StoredOpacity(float opacity) {
    const double t = std::trunc(double(opacity));
    // NaN survives trunc and clamp, so it is stored as 0 here.
    if (std::isnan(t)) return 0;
    return static_cast<std::int32_t>(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

// For example, 300.7 gives 255 and -2.5 gives 0.
int LayerOpacity(float opacity) { return std::clamp<std::int32_t>(StoredOpacity(opacity), 0, 255); }

}  // namespace velmora::marks
