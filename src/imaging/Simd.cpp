#include "imaging/Simd.h"

#include <algorithm>
#include <atomic>

namespace velmora {

namespace {

Simd Detected() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // The wide paths use byte and word operations (BW), byte permutes (VBMI) and 256-bit forms (VL).
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
        return Simd::Avx512;
    if (__builtin_cpu_supports("avx2")) return Simd::Avx2;
#endif
    return Simd::Baseline;
}

std::atomic<Simd> g_limit{Simd::Avx512};

}  // namespace

Simd SimdLevel() {
    static const Simd detected = Detected();
    return std::min(detected, g_limit.load(std::memory_order_relaxed));
}

void SetSimdLimit(Simd limit) { g_limit.store(limit); }

}  // namespace velmora
