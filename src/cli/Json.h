#pragma once
// A small JSON writer for the command line's output: compact objects and arrays, strings escaped
// (UTF-8 passes through, control characters and invalid bytes are escaped or replaced).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cli {

// The quoted JSON form of a UTF-8 text.
std::string JsonQuote(std::string_view text);

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view value);
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Number(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // The next element, or the closing bracket, starts on a new line (for arrays of objects).
    JsonWriter& NewLine();

    const std::string& Text() const { return out_; }

private:
    void BeforeValue();
    std::string out_;
    std::vector<bool> first_;  // per open container: no element written yet
    bool afterKey_ = false;
    bool newLine_ = false;
};

}  // namespace velmora::cli
