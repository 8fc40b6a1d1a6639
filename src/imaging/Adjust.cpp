#include "imaging/Adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/Simd.h"

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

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

// One pixel: each channel v → clamp(m + floor((v − m) f / 256)), m = round(mean); f <= 512.
void SaturatePixel(std::uint8_t* p, int factor) {
    const int m = (p[0] + p[1] + p[2] + 1) / 3;
    for (int c = 0; c < 3; ++c) p[c] = Clamp255(m + (((p[c] - m) * factor) >> 8));
}

// A run of whole pixels, in place.
void Saturate(std::uint8_t* p, int pixels, int factor) {
    const std::size_t len = 3 * std::size_t(pixels);
    std::size_t j = 0;
#if defined(__SSE2__)
    // 48 bytes (16 pixels) at a time, from the second pixel on so the loads reaching two bytes
    // back stay inside. Every byte needs its own pixel's sum: of the three triples ending at,
    // centred on and starting at it, the one its channel picks. (v − m)·128 and f·2 fit 16 bits,
    // and the high half of their product is the scaled difference.
    const __m128i zero = _mm_setzero_si128(), f2 = _mm_set1_epi16(std::int16_t(2 * factor));
    const __m128i third = _mm_set1_epi16(21846), one = _mm_set1_epi16(1);
    // Lane l of the vector starting at phase q holds channel (q + l) % 3.
    const auto channelMask = [](int q, int firstLane, int channel) {
        alignas(16) std::int16_t m[8];
        for (int l = 0; l < 8; ++l) m[l] = std::int16_t((q + firstLane + l) % 3 == channel ? -1 : 0);
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    };
    __m128i ends[3][2], centres[3][2];  // [phase][half]: masks for channel 2 and channel 1
    for (int q = 0; q < 3; ++q)
        for (int h = 0; h < 2; ++h) ends[q][h] = channelMask(q, 8 * h, 2), centres[q][h] = channelMask(q, 8 * h, 1);
    const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    if (pixels > 1) {
        j = 3;
        for (; j + 50 <= len; j += 48) {
            __m128i results[3];
            for (int q = 0; q < 3; ++q) {
                const std::size_t at = j + 16 * std::size_t(q);
                const __m128i b0 = load(at - 2), b1 = load(at - 1), b2 = load(at), b3 = load(at + 1), b4 = load(at + 2);
                __m128i halves[2];
                for (int h = 0; h < 2; ++h) {
                    const auto widen = [&](__m128i v) { return h ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
                    const __m128i v = widen(b2), mid = _mm_add_epi16(widen(b1), v);
                    const __m128i end = _mm_add_epi16(widen(b0), mid);      // ends at the byte
                    const __m128i centre = _mm_add_epi16(mid, widen(b3));  // centred on it
                    const __m128i start = _mm_add_epi16(_mm_add_epi16(v, widen(b3)), widen(b4));
                    // The run starts at a pixel and j ≡ 0 (mod 3), so vector q starts at phase q.
                    const __m128i sum = _mm_or_si128(_mm_and_si128(ends[q][h], end),
                                                     _mm_or_si128(_mm_and_si128(centres[q][h], centre),
                                                                  _mm_andnot_si128(_mm_or_si128(ends[q][h], centres[q][h]), start)));
                    const __m128i m = _mm_mulhi_epu16(_mm_add_epi16(sum, one), third);
                    halves[h] = _mm_add_epi16(m, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(v, m), 7), f2));
                }
                results[q] = _mm_packus_epi16(halves[0], halves[1]);
            }
            // Stored only now: the next vector's loads reach back into this one's bytes.
            for (int q = 0; q < 3; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j + 16 * std::size_t(q)), results[q]);
        }
        SaturatePixel(p, factor);
    }
#endif
    for (; j < len; j += 3) SaturatePixel(p + j, factor);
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
    // Saturation moves a channel v to m + floor((v − m) f / 256), m the pixel's channel mean and
    // f = 256 (100 + s) / 100, so 0 changes nothing and −100 gives grey; clamped to 0..255.
    const int factor = ((100 + saturation) * 256 + 50) / 100;
#if defined(__x86_64__)
    if (SimdLevel() == Simd::Avx512) {
        const bool lookUp = brightness != 0 || contrast != 0;
        const std::size_t len = 3 * std::size_t(r.width);
        for (int y = r.y; y < r.y + r.height; ++y) {
            std::uint8_t* p = b.Row(y) + 3 * std::size_t(r.x);
            std::size_t j = 0;  // bytes saturated and looked up
            if (saturation != 0) {
                j = avx512::SaturateRow(p, r.width, factor, lookUp ? table.data() : nullptr);
                for (std::size_t i = j; i < len; i += 3) SaturatePixel(p + i, factor);
            }
            if (lookUp) avx512::LookUp(p + j, len - j, table.data());
        }
        return;
    }
#endif
    std::vector<std::uint16_t> pairs;
    if (brightness != 0 || contrast != 0) {
        pairs.resize(65536);
        for (int v = 0; v < 65536; ++v)
            pairs[std::size_t(v)] = std::uint16_t(table[std::size_t(v & 0xFF)] | (table[std::size_t(v >> 8)] << 8));
    }
    const std::size_t len = 3 * std::size_t(r.width);
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* p = b.Row(y) + 3 * std::size_t(r.x);
        if (saturation != 0) Saturate(p, r.width, factor);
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
