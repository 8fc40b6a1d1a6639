/*
 * Reads little-endian integers from a byte span through one cursor, so a decoder can walk a file
 * field by field. Every move or read first checks the bytes left. When too few remain, it throws
 * Error via Fail with "the file is truncated" and leaves the cursor where it was.
 */
#pragma once
// Bounds-checked little-endian reading for the formats decoded here by hand.
#include <cstdint>
#include <string>

#include "codecs/CodecInternal.h"

namespace velmora::codecs {

class ByteReader {
public:
    explicit ByteReader(Bytes bytes, std::size_t pos = 0) : b_(bytes), pos_(pos) {}
    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return b_.size(); }
    std::size_t Remaining() const { return pos_ < b_.size() ? b_.size() - pos_ : 0; }
    void Seek(std::size_t pos) {
        if (pos > b_.size()) Fail("the file is truncated");
        pos_ = pos;
    }
    void Skip(std::size_t n) {
        if (n > Remaining()) Fail("the file is truncated");
        pos_ += n;
    }
    // The returned pointer aims into the span given at construction, so it is valid only as long
    // as those bytes are.
    const std::uint8_t* Take(std::size_t n) {
        if (n > Remaining()) Fail("the file is truncated");
        const std::uint8_t* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() {
        const std::uint8_t* p = Take(2);
        // Low byte first: the bytes 0x34 0x12 read as 0x1234.
        return std::uint16_t(p[0] | p[1] << 8);
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    bool AtEnd() const { return pos_ >= b_.size(); }

private:
    Bytes b_;
    std::size_t pos_;
};

}  // namespace velmora::codecs
