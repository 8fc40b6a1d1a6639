#pragma once
// The vector instructions the image operations may use: the widest this processor has. Every
// wide path gives exactly the baseline's (SSE2) results; tests lower the level to compare them.
#include <optional>
#include <string_view>

namespace velmora {

enum class Simd { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// The environment variable that caps the level for a whole process: "baseline", "avx2" or
// "avx512" (for benchmarks, and to compare a result with what another processor would give).
inline constexpr const char* kSimdVariable = "VELMORA_SIMD";

// The level in force: what the processor supports, capped by VELMORA_SIMD and SetSimdLimit.
Simd SimdLevel();
// What the processor supports, uncapped.
Simd ProcessorSimd();
// Caps the level for the whole process (tests only; not meant to change while images are being
// processed).
void SetSimdLimit(Simd limit);

// "baseline", "avx2", "avx512" and back; nullopt for any other name.
const char* SimdName(Simd level);
std::optional<Simd> ParseSimd(std::string_view name);
// True when VELMORA_SIMD is unset or names a level (an unknown name caps nothing).
bool SimdVariableValid();

}  // namespace velmora
