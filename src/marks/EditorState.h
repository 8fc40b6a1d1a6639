#pragma once
// The editor dialog's state: what its controls show, the renderer state it draws its watermark
// with, and the few values only the editor keeps. The dialog is a view over this: its controls
// write into `controls` (and, for the values the renderer keeps, into `render`), and the
// operations of Editor.h map between a record, the controls and the renderer state.
#include <string>

#include "base/Version.h"
#include "marks/PictureStore.h"
#include "marks/RenderState.h"

namespace velmora::marks {

inline constexpr const char* kMainCaption = kProgramTitle;

// The values held by the editor's controls. Some of them serve every watermark alike: a new
// watermark starts from what the last use left in the boxes, the opacity slider and the font
// dialog.
struct EditorControls {
    int TypeIndex = 0;  // type radio group: 0 text, 1 image
    std::string EditMarkName = "Text";
    std::string EditText;  // the watermark text box
    int PositionPage = 0;  // 0 "Default", 1 "Tile"
    int OptionsPage = 0;   // 0 "Main"
    bool AutoFit = false;        // "Auto Fit" check box
    bool BackgroundBox = false;  // "background" check box
    std::string EditOffsetX = "10", EditOffsetY = "10";
    std::string EditHSpace = "10", EditVSpace = "10";
    std::string EditShadowOffsetX = "3", EditShadowOffsetY = "3", EditShadowRadius = "3";
    int TrackBarOpacity = 100;
    int EditOpacity = 100;  // the opacity read-out
    int TrackBarRotation = 0;
    std::string EditRotation = "0";
    int TrackBarOutline = 1;
    int TrackBarVolume = 1;
    int SpinEditVolumeAngle = 45;
    DialogFont FontDialog;
};

class EditorState {
public:
    // `pictures` decodes and shares the picture watermarks; PictureStore::Shared() by default.
    explicit EditorState(PictureStore& pictures = PictureStore::Shared()) : render(pictures) {}

    std::string Mode = "Add";  // "Add" or "Edit"
    int ShadowOffset = 0;      // 0 until the first watermark is added; kept for the file only
    int ShadowAngle = 0;
    int SavedFontSize = 0;  // the font size while auto fit is on
    int LayerIndex = 0;     // the layer appended for a new watermark
    std::string AngleText;  // typed into the free-rotation prompt
    int InsertIndex = 0;    // last chosen insert field and its value
    std::string InsertText;

    EditorControls controls;
    // The editor's own renderer state: the preview and the runs render with states of their own,
    // so they never disturb a watermark being edited.
    RenderState render;
};

}  // namespace velmora::marks
