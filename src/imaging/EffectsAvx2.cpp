// The soft shadow's and the key colour's kernels for AVX2: the AVX-512 file's work at half the
// width, with byte masks in place of mask registers.
#include <immintrin.h>

#include <cstring>

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora::avx2 {

namespace {

inline __m256i WidenBytes(const std::uint8_t* at) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

inline __m256i Load(const void* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
inline void Store(void* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }

inline int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

// Convolve's sums 16 outputs at a time, the same multiply-adds of weight pairs (the per-lane
// unpacks are undone by the per-lane pack), so the same integers come out. Both return the first
// output not done; the caller finishes the rest.
int RowConvolve(const std::uint8_t* p, int x, int x1, const std::int32_t* pairs, int taps, std::int16_t* r) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << (blur::kRowShift - 1));
    for (; x + 16 <= x1; x += 16) {
        __m256i lo = zero, hi = zero;
        for (int k = 0; k < taps; k += 2) {
            const __m256i weights = _mm256_set1_epi32(pairs[k / 2]);
            const __m256i a = WidenBytes(p + x + k), b = k + 1 < taps ? WidenBytes(p + x + k + 1) : zero;
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights));
        }
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, half), blur::kRowShift);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, half), blur::kRowShift);
        Store(r + x, _mm256_packs_epi32(lo, hi));
    }
    return x;
}

int ColumnConvolve(const std::int16_t* const* window, int x, int x1, const std::int32_t* pairs, int taps,
                   std::uint8_t* o) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << (blur::kColumnShift - 1));
    for (; x + 16 <= x1; x += 16) {
        __m256i lo = zero, hi = zero;
        for (int k = 0; k < taps; k += 2) {
            const __m256i weights = _mm256_set1_epi32(pairs[k / 2]);
            const __m256i a = Load(window[k] + x), b = k + 1 < taps ? Load(window[k + 1] + x) : zero;
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights));
        }
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, half), blur::kColumnShift);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, half), blur::kColumnShift);
        // The baseline's two saturating packs; each lane's eight bytes then moved together.
        const __m256i words = _mm256_packs_epi32(lo, hi);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// The shadow colour for 32 pixels: the colour repeated for bytes 0..31, 32..63, 64..95; then for
// each of those bytes the byte of the pixel mask holding its pixel's bit, then that bit.
void MakeShadowColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour) {
    const std::uint8_t rgb[3] = {r, g, b};
    for (int i = 0; i < 96; ++i) {
        const int pixel = i / 3;
        colour[i] = rgb[i % 3];
        colour[96 + i] = std::uint8_t(pixel >> 3);
        colour[192 + i] = std::uint8_t(1u << (pixel & 7));
    }
}

// The last step for 32 pixels at a time: where the layer's alpha is 0 and the shadow's is not,
// alpha takes the shadow's and the pixel the shadow colour.
int LayShadow(std::uint8_t* a, const std::uint8_t* s, std::uint8_t* p, int x, int x1, const std::uint8_t* colour) {
    __m256i pattern[3], byteOf[3], bitOf[3];
    for (int v = 0; v < 3; ++v) {
        pattern[v] = Load(colour + 32 * v);
        byteOf[v] = Load(colour + 96 + 32 * v);
        bitOf[v] = Load(colour + 192 + 32 * v);
    }
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 32 <= x1; x += 32, s += 32) {
        const __m256i av = Load(a + x), sv = Load(s);
        const __m256i take = _mm256_andnot_si256(_mm256_cmpeq_epi8(sv, zero), _mm256_cmpeq_epi8(av, zero));
        const int bits = _mm256_movemask_epi8(take);
        if (!bits) continue;
        Store(a + x, _mm256_or_si256(av, _mm256_and_si256(take, sv)));
        // Every lane holds the mask, so the in-lane byte shuffle reaches each pixel's bit.
        const __m256i mask = _mm256_set1_epi32(bits);
        for (int v = 0; v < 3; ++v) {
            const __m256i bit = _mm256_and_si256(_mm256_shuffle_epi8(mask, byteOf[v]), bitOf[v]);
            std::uint8_t* q = p + 3 * std::size_t(x) + 32 * std::size_t(v);
            Store(q, _mm256_blendv_epi8(Load(q), pattern[v], _mm256_cmpeq_epi8(bit, bitOf[v])));
        }
    }
    return x;
}

// KeyColor for 32 pixels at a time: pixels equal to the key get alpha 0, the others keep theirs
// (255 when `alpha` starts without values: `fresh`). Each lane takes 16 pixels (48 bytes) apart
// into planes with in-lane byte shuffles.
int KeyRow(const std::uint8_t* p, std::uint8_t* alpha, bool fresh, int w, std::uint8_t red, std::uint8_t green,
           std::uint8_t blue) {
    __m256i pick[3][3];  // [plane][which 16 bytes of the lane's 48]
    for (int c = 0; c < 3; ++c)
        for (int part = 0; part < 3; ++part) {
            alignas(32) std::uint8_t idx[32];
            for (int j = 0; j < 32; ++j) {
                const int at = 3 * (j % 16) + c;
                idx[j] = at / 16 == part ? std::uint8_t(at % 16) : std::uint8_t(0x80);
            }
            pick[c][part] = Load(idx);
        }
    const __m256i keys[3] = {_mm256_set1_epi8(char(red)), _mm256_set1_epi8(char(green)), _mm256_set1_epi8(char(blue))};
    const __m256i opaque = _mm256_set1_epi8(char(255));
    const auto lanes = [](const std::uint8_t* at) {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 48), reinterpret_cast<const __m128i*>(at));
    };
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const std::uint8_t* q = p + 3 * std::size_t(x);
        const __m256i parts[3] = {lanes(q), lanes(q + 16), lanes(q + 32)};
        __m256i match = opaque;
        for (int c = 0; c < 3; ++c) {
            const __m256i plane = _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(parts[0], pick[c][0]), _mm256_shuffle_epi8(parts[1], pick[c][1])),
                _mm256_shuffle_epi8(parts[2], pick[c][2]));
            match = _mm256_and_si256(match, _mm256_cmpeq_epi8(plane, keys[c]));
        }
        Store(alpha + x, _mm256_andnot_si256(match, fresh ? opaque : Load(alpha + x)));
    }
    return x;
}

// The row pass's block flags for a whole padded row: a block is flat (flag = its value, its
// row values filled in) when its whole input window holds one value, else −1.
void RowFlags(const std::uint8_t* p, int w, int radius, int blocks, std::int16_t* flags, std::int16_t* r) {
    for (int b = 0; b < blocks; ++b) {
        const int x0 = b * blur::kBlock, x1 = Min(w, x0 + blur::kBlock);
        const std::size_t len = std::size_t(x1 - x0 + 2 * radius);
        const std::uint8_t* q = p + x0;
        const __m256i v = _mm256_set1_epi8(char(q[0]));
        std::size_t i = 0;
        bool flat = true;
        for (; flat && i + 32 <= len; i += 32) flat = _mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(q + i), v)) == -1;
        if (flat) flat = AllEqual(q + i, len - i, q[0]);
        if (!flat) {
            flags[b] = -1;
            continue;
        }
        flags[b] = std::int16_t(q[0]);
        const std::int16_t value = std::int16_t(q[0] << blur::kRowBits);
        const __m256i values = _mm256_set1_epi16(value);
        int x = x0;
        for (; x + 16 <= x1; x += 16) Store(r + x, values);
        for (; x < x1; ++x) r[x] = value;
    }
}

// Which blocks are flat down the whole column window: 1 where every window row's flag is the
// first row's, and that is a value (not −1).
void ColumnFlat(const std::int16_t* const* flagRows, int taps, int blocks, std::uint8_t* flat) {
    const __m256i none = _mm256_set1_epi16(-1), ones = _mm256_set1_epi8(1);
    int b = 0;
    for (; b + 16 <= blocks; b += 16) {
        const __m256i first = Load(flagRows[0] + b);
        __m256i same = _mm256_cmpgt_epi16(first, none);
        for (int k = 1; k < taps && !_mm256_testz_si256(same, same); ++k)
            same = _mm256_and_si256(same, _mm256_cmpeq_epi16(Load(flagRows[k] + b), first));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(same, same), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flat + b), _mm256_castsi256_si128(_mm256_and_si256(bytes, ones)));
    }
    for (; b < blocks; ++b) {
        const std::int16_t first = flagRows[0][b];
        bool same = first >= 0;
        for (int k = 1; k < taps && same; ++k) same = flagRows[k][b] == first;
        flat[b] = same ? 1 : 0;
    }
}

// Copies n bytes with streaming stores where the destination is 32-byte aligned: rows written
// once and not read soon need not pass through the cache.
void Stream(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    const std::size_t toEdge = (32 - reinterpret_cast<std::uintptr_t>(dst) % 32) % 32, head = toEdge < n ? toEdge : n;
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 32 <= n; i += 32) _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), Load(src + i));
    std::memcpy(dst + i, src + i, n - i);
}

}  // namespace velmora::avx2
