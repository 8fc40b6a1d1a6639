/*
 * Moves a watermark's values among three places: the stored record (Marks), the dialog's control
 * values (EditorControls) and the renderer's state (RenderState). SetNewWatermarkDefaults prepares
 * the editor for adding, LoadMark fills the controls and renderer from a record, ApplyControls
 * copies control values into the renderer before each render, and StoreMark copies both sides back
 * into a record, which ButtonOkClick appends or replaces according to Mode. Some values live only
 * in the renderer state (colours, outline, shadow geometry) and some only in the controls (type,
 * page, name, text), so loading and storing take each from its own side.
 */
#include "marks/Editor.h"

#include <algorithm>
#include <string>

#include "base/Error.h"
#include "ini/Numbers.h"
#include "marks/Opacity.h"
#include "marks/Render.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

namespace {

// Box texts convert by the program's one integer rule; a failure ends the handler that read it.
int BoxInteger(const std::string& text, const char* box) {
    // Example: the text "12a" in the offset X box throws Error with the message "12a" is not a
    // valid integer value (offset X), quotes included.
    if (auto value = ini::ParseInteger(text)) return *value;
    throw Error(std::string("\"") + text + "\" is not a valid integer value (" + box + ")");
}

// The working font takes the font dialog's font: natural width, the dialog's weight and slant.
text::LogFont FromDialog(const DialogFont& font) {
    text::LogFont f;
    f.face = LogFontFace(font.face);
    f.height = font.height;
    f.width = 0;
    // 700 and 400 are the bold and normal weights; StoreMark reads any weight of 600 or more back
    // as bold.
    f.weight = font.bold ? 700 : 400;
    f.italic = font.italic;
    return f;
}

// "Text N" or "Image N", N being the list's length plus one.
std::string DefaultName(int typeIndex, std::size_t recordCount) {
    // Any type other than 1 names a text mark; with three records the name is "Text 4".
    std::string name = typeIndex == 1 ? "Image " : "Text ";
    name.append(std::to_string(recordCount + 1));
    return name;
}

}  // namespace

void SetNewWatermarkDefaults(EditorState& s, std::size_t recordCount, std::string_view mainCaption) {
    EditorControls& c = s.controls;
    RenderState& r = s.render;
    // While Mode is "Add", ButtonOkClick appends a new record instead of replacing one.
    s.Mode = std::string("Add");
    c.TrackBarRotation = 0;
    c.EditRotation = std::string("0");
    r.Angle = 0;
    r.Position = std::string("LeftUp");
    c.EditText = std::string(mainCaption);
    c.TypeIndex = 0;
    c.EditMarkName = DefaultName(0, recordCount);
    c.FontDialog.height = text::PointsToHeight(14);
    r.WorkFont = FromDialog(c.FontDialog);
    // The working font's own colour is black; the text is drawn in FontColor, which keeps its
    // last value.
    r.BrushColor = kWhite;
    r.BrushStyle = 1;
    c.PositionPage = 0;
    c.OptionsPage = 0;
    c.BackgroundBox = false;
    r.Outline = false;
    r.OutlineColor = kWhite;
    r.OutlineSize = 1;
    c.TrackBarOutline = 1;
    r.Volume = false;
    r.VolumeColor = kWhite;
    r.VolumeSize = 1;
    c.TrackBarVolume = 1;
    r.VolumeAngle = 45;
    c.SpinEditVolumeAngle = 45;
    // These boxes keep their current text, and a box that does not convert throws here, after the
    // fields above have already been reset; the fields below then keep their old values.
    r.ShadowOffsetX = BoxInteger(c.EditShadowOffsetX, "shadow offset X");
    r.ShadowOffsetY = BoxInteger(c.EditShadowOffsetY, "shadow offset Y");
    r.ShadowRadius = BoxInteger(c.EditShadowRadius, "shadow radius");
    r.Shadow = false;
    r.ShadowColor = kBlack;
    s.ShadowOffset = 1;
    s.ShadowAngle = 45;
    r.OffsetX = BoxInteger(c.EditOffsetX, "offset X");
    r.OffsetY = BoxInteger(c.EditOffsetY, "offset Y");
    // The layer starts at the offset given in the boxes.
    r.LayerPosX = r.OffsetX;
    r.LayerPosY = r.OffsetY;
    r.TileSpaceX = BoxInteger(c.EditHSpace, "horizontal space");
    r.TileSpaceY = BoxInteger(c.EditVSpace, "vertical space");
    // Opacity follows the track bar's percent, and the edit box mirrors the same number.
    r.Opacity = OpacityFromPercent(c.TrackBarOpacity);
    c.EditOpacity = c.TrackBarOpacity;
}

void SetWatermarkType(EditorState& s, int typeIndex, std::size_t recordCount) {
    // Anything other than 1 falls back to the text type.
    s.controls.TypeIndex = typeIndex == 1 ? 1 : 0;
    s.controls.EditMarkName = DefaultName(s.controls.TypeIndex, recordCount);
}

namespace {

// The type, and the picture of a picture watermark: the one step of a load that can fail, so it
// comes first.
void LoadType(RenderState& r, const Marks& m) {
    // A type other than "text" or "image" leaves IsPicture and the picture as they were.
    if (m.Type == "text") {
        r.IsPicture = false;
    } else if (m.Type == "image") {
        r.IsPicture = true;
        r.LoadPicture(m.Picture);
    }
}

DialogFont FontOf(const Marks& m) {
    return DialogFont{m.Font.face, text::PointsToHeight(m.Font.sizePoints), m.Font.bold, m.Font.italic};
}

// The angle spin edit holds 0..360 and its change handler copies its value back.
int SpinEditAngle(int angle) { return std::clamp(angle, 0, 360); }

// The record's values that only the renderer state holds (the editor's controls hold the others
// and ApplyControls copies them in), then the box sized and the layer placed.
void LoadRenderValues(RenderState& r, const Marks& m) {
    // Callers set ChosenFont before this: LoadMark(RenderState&) sets it directly, and
    // LoadMark(EditorState&) sets it through ApplyControls.
    r.WorkFont = FromDialog(r.ChosenFont);
    r.FontColor = m.Font.color;
    r.BrushStyle = m.BrushStyle;
    r.BrushColor = m.BrushColor;
    r.Angle = m.Angle;
    r.FlipH = m.FlipH;
    r.FlipV = m.FlipV;
    r.Position = m.Position;
    r.Outline = m.Outline;
    r.OutlineColor = m.OutlineColor;
    r.OutlineSize = m.OutlineSize;
    r.Volume = m.Volume;
    r.VolumeColor = m.VolumeColor;
    r.VolumeSize = m.VolumeSize;
    // Example: a stored angle of 400 loads as 360, and -10 loads as 0.
    r.VolumeAngle = SpinEditAngle(m.VolumeAngle);
    r.Shadow = m.Shadow;
    r.ShadowColor = m.ShadowColor;
    // The shadow geometry belongs to the watermark.
    r.ShadowOffsetX = m.ShadowOffsetX;
    r.ShadowOffsetY = m.ShadowOffsetY;
    r.ShadowRadius = m.ShadowRadius;
    r.OffsetX = m.OffsetX;
    r.OffsetY = m.OffsetY;
    r.TileSpaceX = m.TileSpaceX;
    r.TileSpaceY = m.TileSpaceY;
    // The renderer takes the stored opacity as it is, while the controls get it as a percent
    // through PercentFromOpacity.
    r.Opacity = static_cast<float>(m.FontOpacity);
    // The box is sized from TextString, which the caller set, and the layer is placed only after
    // sizing.
    SizeBox(r, r.TextString);
    PlaceLayer(r);
}

}  // namespace

void LoadMark(RenderState& r, const Marks& m) {
    LoadType(r, m);
    // PositionType 1 means tiled; any other value is not tiled.
    r.Tiled = m.PositionType == 1;
    r.AutoFit = m.AutoFitSize != 0;  // auto fit belongs to the watermark
    r.Background = m.Background;
    r.Name = m.Name;
    r.TextString = m.TextString;
    r.ChosenFont = FontOf(m);
    LoadRenderValues(r, m);
}

void LoadMark(EditorState& s, const Marks& m) {
    EditorControls& c = s.controls;
    if (m.Type == "text") c.TypeIndex = 0;
    else if (m.Type == "image") c.TypeIndex = 1;
    LoadType(s.render, m);
    c.FontDialog = FontOf(m);
    // The track bar holds 0..360 while the edit box shows the stored angle: -30 sets the bar to 0
    // and the box to "-30".
    c.TrackBarRotation = std::clamp(m.Angle, 0, 360);
    c.EditRotation = std::to_string(m.Angle);
    c.PositionPage = m.PositionType == 1 ? 1 : 0;
    c.EditOffsetX = std::to_string(m.OffsetX);
    c.EditOffsetY = std::to_string(m.OffsetY);
    c.EditHSpace = std::to_string(m.TileSpaceX);
    c.EditVSpace = std::to_string(m.TileSpaceY);
    c.EditMarkName = m.Name;
    c.EditText = m.TextString;
    c.BackgroundBox = m.Background;
    c.TrackBarOutline = m.OutlineSize;
    c.TrackBarVolume = m.VolumeSize;
    c.SpinEditVolumeAngle = SpinEditAngle(m.VolumeAngle);
    c.AutoFit = m.AutoFitSize != 0;
    c.EditShadowOffsetX = std::to_string(m.ShadowOffsetX);
    c.EditShadowOffsetY = std::to_string(m.ShadowOffsetY);
    c.EditShadowRadius = std::to_string(m.ShadowRadius);
    c.TrackBarOpacity = PercentFromOpacity(m.FontOpacity);
    c.EditOpacity = c.TrackBarOpacity;
    // ApplyControls sets ChosenFont and TextString from the controls just filled, and
    // LoadRenderValues reads both, so this order is needed.
    ApplyControls(c, s.render);
    LoadRenderValues(s.render, m);
}

void ApplyControls(const EditorControls& c, RenderState& r) {
    r.IsPicture = c.TypeIndex == 1;
    r.Tiled = c.PositionPage == 1;
    r.AutoFit = c.AutoFit;
    r.Background = c.BackgroundBox;
    r.Name = c.EditMarkName;
    r.TextString = c.EditText;
    r.ChosenFont = c.FontDialog;
}

void RenderLayer(EditorState& s) {
    ApplyControls(s.controls, s.render);
    RenderLayer(s.render);
}

void StoreMark(const EditorState& s, Marks& m) {
    const EditorControls& c = s.controls;
    const RenderState& r = s.render;
    m.Name = c.EditMarkName;
    m.Type = std::string(c.TypeIndex == 1 ? "image" : "text");
    // A text mark keeps whatever Picture the record held; an added record has it cleared first by
    // ButtonOkClick.
    if (c.TypeIndex == 1) m.Picture = r.PictureView.path;
    m.TextString = c.EditText;
    m.Position = r.Position;
    m.Font.face = r.WorkFont.face;
    // The size is stored in points, converted from the working font's height.
    m.Font.sizePoints = text::HeightToPoints(r.WorkFont.height);
    m.Font.bold = r.WorkFont.weight >= 600;
    m.Font.italic = r.WorkFont.italic;
    m.Font.color = r.FontColor;
    m.BrushStyle = r.BrushStyle;
    m.BrushColor = r.BrushColor;
    // StoredOpacity turns the renderer's float back into the stored form.
    m.FontOpacity = StoredOpacity(r.Opacity);
    m.PositionType = c.PositionPage;
    m.OffsetX = r.OffsetX;
    m.OffsetY = r.OffsetY;
    m.TileSpaceX = r.TileSpaceX;
    m.TileSpaceY = r.TileSpaceY;
    m.AutoFitSize = c.AutoFit ? 1 : 0;
    m.Background = c.BackgroundBox;
    m.Angle = r.Angle;
    m.FlipH = r.FlipH;
    m.FlipV = r.FlipV;
    m.Outline = r.Outline;
    m.OutlineColor = r.OutlineColor;
    m.OutlineSize = r.OutlineSize;
    m.Volume = r.Volume;
    m.VolumeColor = r.VolumeColor;
    m.VolumeSize = r.VolumeSize;
    m.VolumeAngle = r.VolumeAngle;
    m.Shadow = r.Shadow;
    m.ShadowColor = r.ShadowColor;
    // ShadowOffset and ShadowAngle come from the editor state itself, since the renderer state
    // does not hold them.
    m.ShadowOffset = s.ShadowOffset;
    m.ShadowAngle = s.ShadowAngle;
    m.ShadowOffsetX = r.ShadowOffsetX;
    m.ShadowOffsetY = r.ShadowOffsetY;
    m.ShadowRadius = r.ShadowRadius;
}

Marks& ButtonOkClick(EditorState& s, MarksList& list, std::size_t editIndex) {
    // Any other Mode edits the record at editIndex in place.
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
