#include "imaging/Adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace velmora {

namespace {

int RoundDiv(int num, int den) {  // den > 0; rounds halves away from zero
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

std::uint8_t Clamp255(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

int Brightness(int v, int b) {
    return b >= 0 ? v + RoundDiv((255 - v) * b, 100) : RoundDiv(v * (100 + b), 100);
}

int Contrast(int v, int c) {
    constexpr int kPivot = 128;
    if (c <= 0) return kPivot + RoundDiv((v - kPivot) * (100 + c), 100);
    return kPivot + RoundDiv((v - kPivot) * 100, std::max(100 - c, 1));
}

}  // namespace

void AdjustBrightnessContrastSaturation(Bitmap& b, int brightness, int contrast, int saturation,
                                        std::optional<Rect> area) {
    brightness = std::clamp(brightness, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    saturation = std::clamp(saturation, -100, 100);
    const Rect r = ClipRect(area.value_or(Rect{0, 0, b.Width(), b.Height()}), b.Width(), b.Height());
    if (r.Empty() || (brightness == 0 && contrast == 0 && saturation == 0)) return;

    // Saturation moves a channel v to m + (v − m)(100 + s)/100, m the pixel's channel mean; the
    // sum can leave 0..255 by up to 2 × 255 on either side, so the brightness-and-contrast table
    // takes the unclamped value and clamps first.
    constexpr int kLow = 2 * 255;
    std::array<std::uint8_t, 256> direct{};
    std::array<std::uint8_t, 256 + 4 * 255> wide{};
    for (int v = -kLow; v <= 255 + kLow; ++v) {
        const int out = Clamp255(Contrast(Clamp255(Brightness(Clamp255(v), brightness)), contrast));
        wide[std::size_t(v + kLow)] = std::uint8_t(out);
        if (v >= 0 && v <= 255) direct[std::size_t(v)] = std::uint8_t(out);
    }

    if (saturation == 0) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            std::uint8_t* p = b.Row(y) + 3 * std::size_t(r.x);
            for (int i = 0; i < 3 * r.width; ++i) p[i] = direct[p[i]];
        }
        return;
    }
    // The saturation factor in 8-bit fixed point: 256 at 0 (exactly no change), 0 at −100.
    const int factor = ((100 + saturation) * 256 + 50) / 100;
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* p = b.Row(y) + 3 * std::size_t(r.x);
        for (int i = 0; i < r.width; ++i, p += 3) {
            const int m = (p[0] + p[1] + p[2] + 1) / 3;
            const int base = m + kLow;
            // v − m scaled, rounded half up (the shift floors); the wide table clamps.
            p[0] = wide[std::size_t(base + (((p[0] - m) * factor + 128) >> 8))];
            p[1] = wide[std::size_t(base + (((p[1] - m) * factor + 128) >> 8))];
            p[2] = wide[std::size_t(base + (((p[2] - m) * factor + 128) >> 8))];
        }
    }
}

}  // namespace velmora
