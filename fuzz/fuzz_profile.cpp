// Profile files come from users and other programs: parsing and reading must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ini/ColorText.h"
#include "ini/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto profile = velmora::ini::Profile::Parse(text);
    for (const auto& section : profile.Sections()) {
        for (const auto& key : profile.Keys(section)) {
            auto value = profile.Read(section, key);
            if (value) velmora::ini::StringToColor(*value);
            profile.ReadInteger(section, key, 0);
        }
    }
    profile.Write("s", "k", text.substr(0, 64));
    (void)profile.Serialize();
    return 0;
}
