#include "imaging/Adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

int RoundDiv(int num, int den) {  // den > 0; rounds halves away from zero
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

std::uint8_t Clamp255(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// v → clamp(m + floor((v − m) f / 256)) over a run of bytes, m from `means`; f <= 512.
void Saturate(std::uint8_t* p, const std::uint8_t* means, std::size_t len, int factor) {
    std::size_t j = 0;
#if defined(__SSE2__)
    // (v − m)·128 and f·2 fit 16 bits, and the high half of their product is the scaled difference.
    const __m128i zero = _mm_setzero_si128(), f2 = _mm_set1_epi16(std::int16_t(2 * factor));
    const auto half = [&](__m128i v, __m128i m) {
        return _mm_add_epi16(m, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(v, m), 7), f2));
    };
    for (; j + 16 <= len; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(means + j));
        const __m128i lo = half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(m, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(m, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; j < len; ++j) p[j] = Clamp255(means[j] + (((p[j] - means[j]) * factor) >> 8));
}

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

    // The brightness-and-contrast table, and the same for two bytes at once: half the look-ups.
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v <= 255; ++v)
        table[std::size_t(v)] = Clamp255(Contrast(Clamp255(Brightness(v, brightness)), contrast));
    std::vector<std::uint16_t> pairs;
    if (brightness != 0 || contrast != 0) {
        pairs.resize(65536);
        for (int v = 0; v < 65536; ++v)
            pairs[std::size_t(v)] = std::uint16_t(table[std::size_t(v & 0xFF)] | (table[std::size_t(v >> 8)] << 8));
    }
    // Saturation moves a channel v to m + floor((v − m) f / 256), m the pixel's channel mean and
    // f = 256 (100 + s) / 100, so 0 changes nothing and −100 gives grey; clamped to 0..255.
    const int factor = ((100 + saturation) * 256 + 50) / 100;
    const std::size_t len = 3 * std::size_t(r.width);
    std::vector<std::uint8_t> means(saturation != 0 ? len + 1 : 0);  // each byte's pixel mean
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* p = b.Row(y) + 3 * std::size_t(r.x);
        if (saturation != 0) {
            for (int i = 0; i < r.width; ++i) {
                const std::uint32_t spread = 0x01010101u * std::uint32_t((p[3 * i] + p[3 * i + 1] + p[3 * i + 2] + 1) / 3);
                std::memcpy(means.data() + 3 * i, &spread, 4);
            }
            Saturate(p, means.data(), len, factor);
        }
        if (pairs.empty()) continue;
        std::size_t j = 0;
        for (; j + 2 <= len; j += 2) {
            std::uint16_t v;
            std::memcpy(&v, p + j, 2);
            v = pairs[v];
            std::memcpy(p + j, &v, 2);
        }
        if (j < len) p[j] = table[p[j]];
    }
}

}  // namespace velmora
