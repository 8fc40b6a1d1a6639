#include "imaging/Adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/Simd.h"

#include "imaging/SimdKernels.h"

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

#if defined(__x86_64__)
// GCC 12's intrinsics seed some results with "undefined" vectors and then warn about them.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Byte permutes between pixel-interleaved and planar order for 64 pixels (192 bytes): plane c of
// pixel i is byte 3i + c.
struct Shuffles : Deinterleave {
    __m512i toFirst[3], toLast[3];  // scatter planes back: R/G (or G/B) pairs, then the third
    __mmask64 takeLast[3];
};

VELMORA_AVX512 Shuffles MakeShuffles() {
    Shuffles s{};
    static_cast<Deinterleave&>(s) = MakeDeinterleave();
    alignas(64) std::uint8_t idx[64], idx2[64];
    // Output vector v holds bytes 64v..64v+63; byte j is plane j % 3, pixel j / 3. The first
    // permute picks from two planes (P, Q), the masked second one from the remaining plane.
    for (int v = 0; v < 3; ++v) {
        const int p = v == 1 ? 1 : 0;  // planes used by the pair: (0, 1) or (1, 2)
        std::uint64_t k = 0;
        for (int i = 0; i < 64; ++i) {
            const int j = 64 * v + i, plane = j % 3, pixel = j / 3;
            if (plane == p || plane == p + 1) {
                idx[i] = std::uint8_t(pixel + (plane == p ? 0 : 64));
                idx2[i] = 0;
            } else {
                idx[i] = 0;
                idx2[i] = std::uint8_t(pixel);
                k |= std::uint64_t(1) << i;
            }
        }
        std::memcpy(&s.toFirst[v], idx, 64);
        std::memcpy(&s.toLast[v], idx2, 64);
        s.takeLast[v] = k;
    }
    return s;
}

// Half h (32 bytes) of a vector as 32 words.
VELMORA_AVX512 inline __m512i Widen(__m512i v, int h) {
    return _mm512_cvtepu8_epi16(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
}

// The table looked up for 64 bytes with two byte permutes.
VELMORA_AVX512 inline __m512i LookUp(__m512i v, const __m512i* t) {
    const __m512i low = _mm512_permutex2var_epi8(t[0], v, t[1]), high = _mm512_permutex2var_epi8(t[2], v, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// The same row step with 64-byte vectors, 64 pixels at a time taken apart into planes, so each
// pixel's channel mean is computed once: saturation exactly as SaturatePixel (same fixed-point
// steps), then the table, before the pixels are put back together.
VELMORA_AVX512 void AdjustRowAvx512(std::uint8_t* p, int pixels, int factor, bool saturate,
                                    const std::uint8_t* table) {
    const std::size_t len = 3 * std::size_t(pixels);
    __m512i t[4];
    if (table)
        for (int k = 0; k < 4; ++k) t[k] = _mm512_loadu_si512(table + 64 * k);
    std::size_t j = 0;
    if (saturate) {
        static const Shuffles sh = MakeShuffles();
        const __m512i f2 = _mm512_set1_epi16(std::int16_t(2 * factor));
        const __m512i third = _mm512_set1_epi16(21846), one = _mm512_set1_epi16(1), zero = _mm512_setzero_si512();
        for (; j + 192 <= len; j += 192) {
            const __m512i a = _mm512_loadu_si512(p + j), b = _mm512_loadu_si512(p + j + 64);
            const __m512i c = _mm512_loadu_si512(p + j + 128);
            __m512i planes[3];
            for (int k = 0; k < 3; ++k)
                planes[k] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, sh.fromAB[k], b), sh.takeC[k],
                                                         sh.fromC[k], c);
            __m256i out[3][2];
            for (int h = 0; h < 2; ++h) {
                const __m512i r = Widen(planes[0], h), g = Widen(planes[1], h), bl = Widen(planes[2], h);
                const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(r, g), bl);
                const __m512i m = _mm512_mulhi_epu16(_mm512_add_epi16(sum, one), third);
                const __m512i v[3] = {r, g, bl};
                for (int k = 0; k < 3; ++k) {
                    const __m512i e = _mm512_add_epi16(m, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(v[k], m), 7), f2));
                    out[k][h] = _mm512_cvtusepi16_epi8(_mm512_max_epi16(e, zero));
                }
            }
            for (int k = 0; k < 3; ++k) {
                planes[k] = _mm512_inserti64x4(_mm512_castsi256_si512(out[k][0]), out[k][1], 1);
                if (table) planes[k] = LookUp(planes[k], t);
            }
            for (int v = 0; v < 3; ++v) {
                const int q = v == 1 ? 1 : 0;
                const __m512i pair = _mm512_permutex2var_epi8(planes[q], sh.toFirst[v], planes[q + 1]);
                const __m512i rest = planes[v == 1 ? 0 : 2];
                _mm512_storeu_si512(p + j + 64 * std::size_t(v), _mm512_mask_permutexvar_epi8(pair, sh.takeLast[v], sh.toLast[v], rest));
            }
        }
        for (std::size_t i = j; i < len; i += 3) SaturatePixel(p + i, factor);
    }
    if (!table) return;
    for (; j + 64 <= len; j += 64) _mm512_storeu_si512(p + j, LookUp(_mm512_loadu_si512(p + j), t));
    if (j < len) {
        const __mmask64 rest = (std::uint64_t(1) << (len - j)) - 1;
        _mm512_mask_storeu_epi8(p + j, rest, LookUp(_mm512_maskz_loadu_epi8(rest, p + j), t));
    }
}
#pragma GCC diagnostic pop
#endif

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
        for (int y = r.y; y < r.y + r.height; ++y)
            AdjustRowAvx512(b.Row(y) + 3 * std::size_t(r.x), r.width, factor, saturation != 0,
                            lookUp ? table.data() : nullptr);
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
