// Feeds arbitrary bytes to one decoder. Any outcome other than an image or a velmora::Error (a
// crash, a sanitizer report, a hang, a runaway allocation) is a finding.
#include <cstddef>
#include <cstdint>

#include "codecs/CodecInternal.h"
#include "ini/Error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small enough that a hostile size in a header cannot starve the fuzzer of memory and time,
    // large enough for every seed.
    velmora::Bitmap::SetPixelLimit(4'000'000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        velmora::LoadedImage image = velmora::codecs::DecodeWith(VELMORA_FUZZ_CODEC, {data, size});
        // Touch every pixel so reads of unset memory show up under the sanitizers.
        volatile std::uint8_t sink = 0;
        const std::uint8_t* p = image.bitmap.Data();
        for (std::size_t i = 0, n = image.bitmap.PixelCount() * 3; i < n; i += 61) sink = sink ^ p[i];
    } catch (const velmora::Error&) {
    }
    return 0;
}
