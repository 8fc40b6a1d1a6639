#pragma once
// Finding a font file for a family name and style, and the process-wide, immutable data of one
// font file (its bytes, HarfBuzz face and the metrics the logical-font sizes are defined on).
#include <memory>
#include <string>

#include <hb.h>

namespace velmora::text::detail {

struct FaceMetrics {
    int unitsPerEm = 2048;
    int winAscent = 0;     // OS/2 usWinAscent, or hhea ascender when the font has no OS/2 table
    int winDescent = 0;    // OS/2 usWinDescent, or -hhea descender
    int avgCharWidth = 0;  // weighted lowercase average, else OS/2 xAvgCharWidth, else half an em
};

// One font file face, shared by every font and thread: nothing in it changes after loading.
class FaceSource {
public:
    // Throws velmora::Error when the file cannot be read or is not a scalable font.
    static std::shared_ptr<const FaceSource> Load(const std::string& path, int index);
    ~FaceSource();
    FaceSource(const FaceSource&) = delete;
    FaceSource& operator=(const FaceSource&) = delete;

    const std::string& Path() const { return path_; }
    int Index() const { return index_; }
    const std::string& Bytes() const { return bytes_; }
    hb_face_t* HarfBuzzFace() const { return hbFace_; }
    const FaceMetrics& Metrics() const { return metrics_; }

private:
    FaceSource() = default;
    std::string path_;
    int index_ = 0;
    std::string bytes_;
    hb_face_t* hbFace_ = nullptr;
    FaceMetrics metrics_;
};

struct ResolvedFace {
    std::shared_ptr<const FaceSource> source;
    std::string family;  // the family fontconfig chose
    bool synthesiseBold = false;
    bool synthesiseItalic = false;
};

// Fontconfig's best usable match for the family and style, substitutes included; lookups are
// cached for the process. Throws velmora::Error only when no usable font exists at all.
ResolvedFace ResolveFace(const std::string& family, bool bold, bool italic);

}  // namespace velmora::text::detail
