/*
 * Provides JSON string quoting and a writer that appends output to one string. JsonWriter keeps a
 * stack of per-container "nothing written yet" flags so BeforeValue can insert a comma and then a
 * space or, after NewLine, a line break between elements; Key sets afterKey_ so its value follows
 * with no separator. Callers must pair each Begin with its End and follow each Key with exactly
 * one value, since nothing here checks either.
 */
#include "cli/Json.h"

#include <cmath>
#include <cstdio>

#include "ini/TextEncoding.h"

namespace velmora::cli {

std::string JsonQuote(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\b': out += "\\b"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            ++i;
            continue;
        }
        // n is the length of the UTF-8 sequence starting at i, or 0 when the bytes there do not
        // form one; in that case only one byte is replaced and the scan resumes at the next byte.
        const std::size_t n = ini::Utf8SequenceLength(s, i);
        if (n == 0) {
            out += "\\ufffd";  // not UTF-8: the replacement character keeps the output valid
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    out += '"';
    return out;
}

// Nothing goes right after a key or before a container's first element; otherwise a comma, then a
// newline if NewLine was requested, else a space. So [1, 2] is written as "[1, 2]", or as
// "[\n1,\n2" with NewLine before each. The newline request is cleared here except right after a
// key.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        const bool first = first_.back();
        if (!first) out_ += ',';
        if (newLine_) out_ += '\n';
        else if (!first) out_ += ' ';
        first_.back() = false;
    }
    newLine_ = false;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    // A pending NewLine puts the closing brace on its own line, as RunRender and RunShow do for
    // their arrays of objects.
    if (newLine_) out_ += '\n';
    newLine_ = false;
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    if (newLine_) out_ += '\n';
    newLine_ = false;
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    out_ += JsonQuote(key);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    out_ += JsonQuote(value);
    return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        out_ += "null";
        return *this;
    }
    char buffer[32];
    // %.17g gives enough digits for the double to read back unchanged; NaN and infinities have no
    // JSON form, so they become null above.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    out_ += buffer;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::NewLine() {
    newLine_ = true;
    return *this;
}

}  // namespace velmora::cli
