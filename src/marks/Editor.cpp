#include "marks/Editor.h"

#include <algorithm>
#include <string>

#include "ini/Error.h"
#include "ini/Numbers.h"
#include "marks/Opacity.h"
#include "marks/Render.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

namespace {

// Box texts convert by the program's one integer rule; a failure ends the handler that read it.
int BoxInteger(const std::string& text, const char* box) {
    if (auto value = ini::ParseInteger(text)) return *value;
    throw Error(std::string("\"") + text + "\" is not a valid integer value (" + box + ")");
}

// The working font takes the font dialog's font: natural width, the dialog's weight and slant.
text::LogFont FromDialog(const DialogFont& font) {
    text::LogFont f;
    f.face = LogFontFace(font.face);
    f.height = font.height;
    f.width = 0;
    f.weight = font.bold ? 700 : 400;
    f.italic = font.italic;
    return f;
}

// "Text N" or "Image N", N being the list's length plus one.
std::string DefaultName(int typeIndex, std::size_t recordCount) {
    std::string name = typeIndex == 1 ? "Image " : "Text ";
    name.append(std::to_string(recordCount + 1));
    return name;
}

}  // namespace

void SetNewWatermarkDefaults(EditorState& s, std::size_t recordCount, std::string_view mainCaption) {
    s.Mode = std::string("Add");
    s.TrackBarRotation = 0;
    s.EditRotation = std::string("0");
    s.Angle = 0;
    s.Position = std::string("LeftUp");
    s.EditText = std::string(mainCaption);
    s.TypeIndex = 0;
    s.EditMarkName = DefaultName(0, recordCount);
    s.FontDialog.height = text::PointsToHeight(14);
    s.WorkFont = FromDialog(s.FontDialog);
    // The working font's own colour is black; the text is drawn in FontColor, which keeps its
    // last value.
    s.BrushColor = kWhite;
    s.BrushStyle = 1;
    s.PositionPage = 0;
    s.OptionsPage = 0;
    s.BackgroundBox = false;
    s.Outline = false;
    s.OutlineColor = kWhite;
    s.OutlineSize = 1;
    s.TrackBarOutline = 1;
    s.Volume = false;
    s.VolumeColor = kWhite;
    s.VolumeSize = 1;
    s.TrackBarVolume = 1;
    s.VolumeAngle = 45;
    s.SpinEditVolumeAngle = 45;
    s.ShadowOffsetX = BoxInteger(s.EditShadowOffsetX, "shadow offset X");
    s.ShadowOffsetY = BoxInteger(s.EditShadowOffsetY, "shadow offset Y");
    s.ShadowRadius = BoxInteger(s.EditShadowRadius, "shadow radius");
    s.Shadow = false;
    s.ShadowColor = kBlack;
    s.ShadowOffset = 1;
    s.ShadowAngle = 45;
    s.OffsetX = BoxInteger(s.EditOffsetX, "offset X");
    s.OffsetY = BoxInteger(s.EditOffsetY, "offset Y");
    s.LayerPosX = s.OffsetX;
    s.LayerPosY = s.OffsetY;
    s.TileSpaceX = BoxInteger(s.EditHSpace, "horizontal space");
    s.TileSpaceY = BoxInteger(s.EditVSpace, "vertical space");
    s.Opacity = OpacityFromPercent(s.TrackBarOpacity);
    s.EditOpacity = s.TrackBarOpacity;
}

void SetWatermarkType(EditorState& s, int typeIndex, std::size_t recordCount) {
    s.TypeIndex = typeIndex == 1 ? 1 : 0;
    s.EditMarkName = DefaultName(s.TypeIndex, recordCount);
}

void LoadMark(EditorState& s, const Marks& m) {
    if (m.Type == "text") {
        s.TypeIndex = 0;
    } else if (m.Type == "image") {
        s.TypeIndex = 1;
        s.LoadPicture(m.Picture);
    }
    s.FontDialog = DialogFont{m.Font.face, text::PointsToHeight(m.Font.sizePoints), m.Font.bold, m.Font.italic};
    s.WorkFont = FromDialog(s.FontDialog);
    s.FontColor = m.Font.color;
    s.BrushStyle = m.BrushStyle;
    s.BrushColor = m.BrushColor;
    s.Angle = m.Angle;
    s.TrackBarRotation = std::clamp(m.Angle, 0, 360);
    s.EditRotation = std::to_string(m.Angle);
    s.FlipH = m.FlipH;
    s.FlipV = m.FlipV;
    s.PositionPage = m.PositionType == 1 ? 1 : 0;
    s.EditOffsetX = std::to_string(m.OffsetX);
    s.EditOffsetY = std::to_string(m.OffsetY);
    s.EditHSpace = std::to_string(m.TileSpaceX);
    s.EditVSpace = std::to_string(m.TileSpaceY);
    s.EditMarkName = m.Name;
    s.EditText = m.TextString;
    s.Position = m.Position;
    s.BackgroundBox = m.Background;
    s.Outline = m.Outline;
    s.OutlineColor = m.OutlineColor;
    s.OutlineSize = m.OutlineSize;
    s.TrackBarOutline = m.OutlineSize;
    s.Volume = m.Volume;
    s.VolumeColor = m.VolumeColor;
    s.VolumeSize = m.VolumeSize;
    s.TrackBarVolume = m.VolumeSize;
    // The angle spin edit holds 0..360 and its change handler copies its value back.
    s.SpinEditVolumeAngle = std::clamp(m.VolumeAngle, 0, 360);
    s.VolumeAngle = s.SpinEditVolumeAngle;
    s.Shadow = m.Shadow;
    s.ShadowColor = m.ShadowColor;
    // Auto fit and the shadow geometry belong to the watermark.
    s.AutoFit = m.AutoFitSize != 0;
    s.AutoFitSize = m.AutoFitSize;
    s.ShadowOffsetX = m.ShadowOffsetX;
    s.ShadowOffsetY = m.ShadowOffsetY;
    s.ShadowRadius = m.ShadowRadius;
    s.EditShadowOffsetX = std::to_string(m.ShadowOffsetX);
    s.EditShadowOffsetY = std::to_string(m.ShadowOffsetY);
    s.EditShadowRadius = std::to_string(m.ShadowRadius);
    s.OffsetX = m.OffsetX;
    s.OffsetY = m.OffsetY;
    SizeBox(s, s.EditText);
    PlaceLayer(s);
    s.TileSpaceX = m.TileSpaceX;
    s.TileSpaceY = m.TileSpaceY;
    s.Opacity = static_cast<float>(m.FontOpacity);
    s.TrackBarOpacity = PercentFromOpacity(m.FontOpacity);
    s.EditOpacity = s.TrackBarOpacity;
}

void StoreMark(const EditorState& s, Marks& r) {
    r.Name = s.EditMarkName;
    r.Type = std::string(s.TypeIndex == 1 ? "image" : "text");
    if (s.TypeIndex == 1) r.Picture = s.PictureView.path;
    r.TextString = s.EditText;
    r.Position = s.Position;
    r.Font.face = s.WorkFont.face;
    r.Font.sizePoints = text::HeightToPoints(s.WorkFont.height);
    r.Font.bold = s.WorkFont.weight >= 600;
    r.Font.italic = s.WorkFont.italic;
    r.Font.color = s.FontColor;
    r.BrushStyle = s.BrushStyle;
    r.BrushColor = s.BrushColor;
    r.FontOpacity = StoredOpacity(s.Opacity);
    r.PositionType = s.PositionPage;
    r.OffsetX = s.OffsetX;
    r.OffsetY = s.OffsetY;
    r.TileSpaceX = s.TileSpaceX;
    r.TileSpaceY = s.TileSpaceY;
    r.AutoFitSize = s.AutoFit ? 1 : 0;
    r.Background = s.BackgroundBox;
    r.Angle = s.Angle;
    r.FlipH = s.FlipH;
    r.FlipV = s.FlipV;
    r.Outline = s.Outline;
    r.OutlineColor = s.OutlineColor;
    r.OutlineSize = s.OutlineSize;
    r.Volume = s.Volume;
    r.VolumeColor = s.VolumeColor;
    r.VolumeSize = s.VolumeSize;
    r.VolumeAngle = s.VolumeAngle;
    r.Shadow = s.Shadow;
    r.ShadowColor = s.ShadowColor;
    r.ShadowOffset = s.ShadowOffset;
    r.ShadowAngle = s.ShadowAngle;
    r.ShadowOffsetX = s.ShadowOffsetX;
    r.ShadowOffsetY = s.ShadowOffsetY;
    r.ShadowRadius = s.ShadowRadius;
}

Marks& ButtonOkClick(EditorState& s, MarksList& list, std::size_t editIndex) {
    if (s.Mode == "Add") {
        list.emplace_back();
        Marks& added = list.back();
        added.Picture.clear();
        StoreMark(s, added);
        return added;
    }
    Marks& edited = list.at(editIndex);
    StoreMark(s, edited);
    return edited;
}

}  // namespace velmora::marks
