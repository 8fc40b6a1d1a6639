#pragma once
// What the AVX-512 kernel files share; included only by them, with internal linkage (WideKernels.h).
#include <immintrin.h>

#include <cstdint>

namespace velmora::avx512 {
namespace {

// Byte permutes taking 64 interleaved pixels (192 bytes) apart into planes: plane c of pixel i is
// byte 3i + c, gathered first from bytes 0..127, then (masked) from 128..191.
struct Deinterleave {
    __m512i fromAB[3], fromC[3];
    __mmask64 takeC[3];
};

inline Deinterleave MakeDeinterleave() {
    Deinterleave d;
    alignas(64) std::uint8_t idx[64], idx2[64];
    for (int c = 0; c < 3; ++c) {
        std::uint64_t k = 0;
        for (int i = 0; i < 64; ++i) {
            const int at = 3 * i + c;
            idx[i] = std::uint8_t(at < 128 ? at : 0);
            idx2[i] = std::uint8_t(at >= 128 ? at - 128 : 0);
            if (at >= 128) k |= std::uint64_t(1) << i;
        }
        d.fromAB[c] = _mm512_load_si512(idx);
        d.fromC[c] = _mm512_load_si512(idx2);
        d.takeC[c] = k;
    }
    return d;
}

}  // namespace
}  // namespace velmora::avx512
