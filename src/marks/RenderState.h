#pragma once
// What the renderer (Render.h) reads and writes for one watermark: the watermark's values as it
// draws them, the target size, what a render works out, and the caches that make the next render
// cheap. The editor keeps one inside its EditorState; every other caller (the preview, each worker
// of a run, the command line) keeps one of its own and fills it from the records (LoadMark in
// Editor.h). One object per thread: its caches belong to it alone, except the decoded pictures,
// which come read-only from a PictureStore shared by every state.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Layer.h"
#include "marks/PictureStore.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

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

class RenderState {
public:
    // `pictures` decodes and shares the picture watermarks; PictureStore::Shared() by default.
    explicit RenderState(PictureStore& pictures = PictureStore::Shared());
    ~RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // --- what the editor keeps in its controls: its type, page and check boxes, its name and
    // text boxes and its font dialog (ApplyControls in Editor.h copies them in) ---
    bool IsPicture = false;  // a picture watermark, not a text
    bool Tiled = false;      // the "Tile" position page, not "Default"
    bool AutoFit = false;
    bool Background = false;    // keep the box's background instead of keying out BrushColor
    std::string Name = "Text";  // names the watermark in errors
    std::string TextString;
    DialogFont ChosenFont;  // the font dialog's font

    // --- the watermark's other values ---
    Color FontColor = kBlack;
    Color BrushColor = kWhite;
    std::uint8_t BrushStyle = 1;
    Color OutlineColor = kWhite;
    Color VolumeColor = kWhite;
    Color ShadowColor = kBlack;
    int OffsetX = 10;
    int OffsetY = 10;
    int TileSpaceX = 10;
    int TileSpaceY = 10;
    int OutlineSize = 1;
    int VolumeSize = 1;
    int VolumeAngle = 45;
    int ShadowOffsetX = 3;
    int ShadowOffsetY = 3;
    int ShadowRadius = 3;
    int Angle = 0;
    bool FlipH = false;
    bool FlipV = false;
    bool Outline = false;
    bool Volume = false;
    bool Shadow = false;
    float Opacity = 255.0f;
    std::string Position = "LeftUp";
    PictureViewState PictureView;
    text::LogFont WorkFont;  // face, height, style of the working font (width 0 = natural)

    // --- the target image, set by the caller before every render ---
    int ImageWidth = 0;
    int ImageHeight = 0;

    // --- worked out by a render ---
    Color SavedFontColor = kBlack;
    text::LogFont LogFont;  // the last drawing font description made
    Extent TextExtent;
    int LayerPosX = 10;
    int LayerPosY = 10;
    int FontItalic = 0;
    int FontWeight = 0;
    int FitHeight = 8;
    Bitmap TileCell;
    // What a render produces (in the editor, the current layer of its view).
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
