#pragma once
// The editor's working copy of one watermark, plus the values that otherwise live only in the
// editor's controls. The renderer (Render.h) reads and writes only this. One object per thread:
// its caches belong to it alone, except the decoded pictures, which come read-only from a
// PictureStore shared by every state.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Layer.h"
#include "marks/Marks.h"
#include "marks/PictureStore.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

inline constexpr const char* kMainCaption = "Velmora 1.52";

// The font dialog's font: a face, a pixel height (negative: character height) and a style.
struct DialogFont {
    std::string face = "Times New Roman";
    int height = -24;
    bool bold = false;
    bool italic = false;
};

struct Extent {
    int cx = 0;
    int cy = 0;
};

// The picture of a picture watermark at its own size, and the file it came from. The decode is
// shared read-only with every other state showing the same file.
struct PictureViewState {
    std::shared_ptr<const Bitmap> bitmap = std::make_shared<const Bitmap>();  // never null
    std::string path;
    const Bitmap& Picture() const { return *bitmap; }
};

// A logical font's face name holds at most 31 characters; cut at a whole UTF-8 character.
std::string LogFontFace(const std::string& face);

class EditorState {
public:
    // `pictures` decodes and shares the picture watermarks; PictureStore::Shared() by default.
    explicit EditorState(PictureStore& pictures = PictureStore::Shared());
    ~EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // --- members of the working copy ---
    std::string Mode = "Add";
    Color FontColor = kBlack;
    Color BrushColor = kWhite;
    std::uint8_t BrushStyle = 1;
    Color OutlineColor = kWhite;
    Color VolumeColor = kWhite;
    Color ShadowColor = kBlack;
    Color SavedFontColor = kBlack;
    text::LogFont WorkFont;  // face, height, style of the working font (width 0 = natural)
    text::LogFont LogFont;   // the last drawing font description made
    Extent TextExtent;
    int InsertIndex = 0;
    std::string InsertText;
    int ImageWidth = 0;
    int ImageHeight = 0;
    int OffsetX = 10;
    int OffsetY = 10;
    int LayerPosX = 10;
    int LayerPosY = 10;
    int TileSpaceX = 10;
    int TileSpaceY = 10;
    int AutoFitSize = 0;
    int OutlineSize = 1;
    int VolumeSize = 1;
    int VolumeAngle = 45;
    int ShadowOffset = 0;  // 0 until the first watermark is added
    int ShadowAngle = 0;
    int ShadowOffsetX = 3;
    int ShadowOffsetY = 3;
    int ShadowRadius = 3;
    int Angle = 0;
    bool FlipH = false;
    bool FlipV = false;
    bool Outline = false;
    bool Volume = false;
    bool Shadow = false;
    int FontItalic = 0;
    int FontWeight = 0;
    int FitHeight = 8;
    int SavedFontSize = 0;
    float Opacity = 255.0f;
    std::string Position = "LeftUp";
    int LayerIndex = 0;
    std::string AngleText;
    PictureViewState PictureView;
    Bitmap TileCell;

    // --- values held by the editor's controls ---
    int TypeIndex = 0;         // type radio group: 0 text, 1 image
    std::string EditMarkName = "Text";
    std::string EditText;      // the watermark text box
    int PositionPage = 0;      // 0 "Default", 1 "Tile"
    int OptionsPage = 0;       // 0 "Main"
    bool AutoFit = false;      // "Auto Fit" check box
    bool BackgroundBox = false;  // "background" check box
    std::string EditOffsetX = "10", EditOffsetY = "10";
    std::string EditHSpace = "10", EditVSpace = "10";
    std::string EditShadowOffsetX = "3", EditShadowOffsetY = "3", EditShadowRadius = "3";
    int TrackBarOpacity = 100;
    int EditOpacity = 100;     // the opacity read-out
    int TrackBarRotation = 0;
    std::string EditRotation = "0";
    int TrackBarOutline = 1;
    int TrackBarVolume = 1;
    int SpinEditVolumeAngle = 45;
    DialogFont FontDialog;

    // The current layer of the editor's view: what a render produces.
    Layer CurrentLayer;

    // Drawing fonts made during renders, kept so that the same description is made only once.
    std::shared_ptr<const text::DrawingFont> FontFor(const text::LogFont& description);
    // Keeps a font made elsewhere (the last font of an auto-fit search) for later FontFor calls.
    void AdoptFont(const text::LogFont& description, std::shared_ptr<const text::DrawingFont> font);

    // Loads `path` into PictureView, reusing the decode of an unchanged file (the store's, shared
    // with other states). Throws Error naming the file when it cannot be read; PictureView then
    // keeps the previous picture.
    void LoadPicture(const std::string& path);

    // Auto-fit results already found, keyed by everything the fitting loop reads.
    struct FitMemo {
        std::string text, face;
        int weight = 0, italic = 0, target = 0, bound = 0;
        int fitHeight = 0;
        bool madeTrial = false;
    };
    const FitMemo* FindFit(const FitMemo& key) const;
    void RememberFit(FitMemo memo);

private:
    struct FontEntry {
        text::LogFont description;
        std::shared_ptr<const text::DrawingFont> font;
    };
    std::vector<FontEntry> fonts_;
    PictureStore& pictureStore_;
    // The pictures this state used last, held so that they stay decoded from one image to the next.
    std::vector<std::pair<std::string, PictureStore::Picture>> pictures_;
    std::vector<FitMemo> fits_;
};

}  // namespace velmora::marks
