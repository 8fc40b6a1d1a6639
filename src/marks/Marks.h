#pragma once
// One watermark as the list and the project file hold it. The record has no behaviour: it is
// rendered through a renderer state (RenderState.h), which LoadMark (Editor.h) fills from it.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Color.h"

namespace velmora::marks {

// The record's own font: what the project file keeps of it.
struct FontSpec {
    std::string face = "Times New Roman";
    std::int32_t sizePoints = 14;
    bool bold = false;
    bool italic = false;
    Color color = kBlack;  // the text colour lives in the font

    bool operator==(const FontSpec&) const = default;
};

struct Marks {
    FontSpec Font;
    std::uint8_t BrushStyle = 1;  // 0 solid, 1 clear
    Color BrushColor = kWhite;
    Color OutlineColor = kWhite;
    Color VolumeColor = kWhite;
    Color ShadowColor = kBlack;
    std::int32_t FontOpacity = 255;
    std::int32_t PositionType = 0;  // 0 anchored, 1 tiled
    std::int32_t OffsetX = 10;
    std::int32_t OffsetY = 10;
    std::int32_t TileSpaceX = 10;
    std::int32_t TileSpaceY = 10;
    std::int32_t AutoFitSize = 0;  // non-zero: fitted to the image
    std::int32_t OutlineSize = 1;
    std::int32_t VolumeSize = 1;
    std::int32_t ShadowOffset = 1;  // kept for the file only
    std::int32_t Angle = 0;
    std::int32_t VolumeAngle = 45;
    std::int32_t ShadowAngle = 45;  // kept for the file only
    bool Background = false;
    bool Outline = false;
    bool Volume = false;
    bool Shadow = false;
    bool FlipH = false;
    bool FlipV = false;
    std::string Name;
    std::string Type = "text";
    std::string Picture;
    std::string TextString;
    std::string Position = "LeftUp";
    // Soft shadow geometry, kept per watermark so that every watermark renders the same wherever
    // it is rendered.
    std::int32_t ShadowOffsetX = 3;
    std::int32_t ShadowOffsetY = 3;
    std::int32_t ShadowRadius = 3;

    bool operator==(const Marks&) const = default;
};

using MarksList = std::vector<Marks>;

// The nine anchors, in the order of the editor's 3 × 3 button grid.
inline constexpr const char* kPositions[9] = {"LeftUp", "Up",   "RightUp", "Left",     "Center",
                                              "Right",  "LeftDown", "Down", "RightDown"};

}  // namespace velmora::marks
