/*
 * Finds the widest vector level the processor offers, once, and caps it by VELMORA_SIMD, also read
 * once, and by a process-wide limit read on every call. The enum's order Baseline < Avx2 < Avx512
 * lets std::min pick the narrower level.
 */
#include "imaging/Simd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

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

Simd EnvironmentCap() {
    const char* name = std::getenv(kSimdVariable);
    // An unset or unknown name yields Avx512, the top level, so the min leaves the processor's
    // level unchanged.
    return name ? ParseSimd(name).value_or(Simd::Avx512) : Simd::Avx512;
}

std::atomic<Simd> g_limit{Simd::Avx512};

}  // namespace

Simd ProcessorSimd() {
    static const Simd detected = Detected();
    return detected;
}

Simd SimdLevel() {
    // The processor and environment levels are fixed at the first call; only g_limit can change
    // afterwards.
    static const Simd capped = std::min(ProcessorSimd(), EnvironmentCap());
    return std::min(capped, g_limit.load(std::memory_order_relaxed));
}

void SetSimdLimit(Simd limit) { g_limit.store(limit); }

const char* SimdName(Simd level) {
    switch (level) {
        case Simd::Baseline: return "baseline";
        case Simd::Avx2: return "avx2";
        case Simd::Avx512: return "avx512";
    }
    // Reached only for a value outside the three enumerators.
    return "baseline";
}

std::optional<Simd> ParseSimd(std::string_view name) {
    for (Simd level : {Simd::Baseline, Simd::Avx2, Simd::Avx512})
        if (name == SimdName(level)) return level;
    return std::nullopt;
}

bool SimdVariableValid() {
    const char* name = std::getenv(kSimdVariable);
    return !name || ParseSimd(name).has_value();
}

}  // namespace velmora
