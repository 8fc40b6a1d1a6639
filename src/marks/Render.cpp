#include "marks/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "imaging/Effects.h"
#include "imaging/Geometry.h"
#include "imaging/Resample.h"
#include "base/Error.h"
#include "marks/Opacity.h"
#include "marks/Editor.h"
#include "marks/Tiles.h"

namespace velmora::marks {

namespace {

int WidthFor(int height) { return static_cast<int>(std::trunc(0.45 * double(height))); }

bool IsText(const RenderState& s) { return !s.IsPicture; }
bool IsDefaultPage(const RenderState& s) { return !s.Tiled; }

// Auto fit: grow a cell-height font from 9 until the text is at least as wide as the target.
// The search ends above max(9, ImageHeight) at the latest, and an empty text makes no trial.
void AutoFitFont(RenderState& s) {
    const std::string& textString = s.TextString;
    const std::int64_t target = std::int64_t(s.ImageWidth) - 4 * std::int64_t(s.OffsetX) - 20;
    const int bound = std::max(9, s.ImageHeight);
    s.TextExtent.cx = 10;
    s.FitHeight = 8;
    if (textString.empty() || target <= s.TextExtent.cx) return;

    RenderState::FitMemo key;
    key.text = textString;
    key.face = LogFontFace(s.ChosenFont.face);
    key.weight = s.FontWeight;
    key.italic = s.FontItalic;
    key.target = ClampToInt(target);
    key.bound = bound;
    if (const RenderState::FitMemo* memo = s.FindFit(key)) {
        // Same inputs, same search: go straight to its result.
        s.FitHeight = memo->fitHeight;
        MakeDrawingFont(s, WidthFor(s.FitHeight), s.FitHeight, s.ChosenFont.face, s.FontWeight, s.FontItalic, 0);
        s.TextExtent.cx = s.FontFor(s.WorkFont)->Extent(textString).width;
        return;
    }
    std::shared_ptr<const text::DrawingFont> font;
    while (s.TextExtent.cx < target && s.FitHeight <= bound) {
        ++s.FitHeight;
        MakeDrawingFont(s, WidthFor(s.FitHeight), s.FitHeight, s.ChosenFont.face, s.FontWeight, s.FontItalic, 0);
        // Trial fonts are not cached: only the last one is drawn with.
        font = text::DrawingFont::Make(s.WorkFont);
        s.TextExtent.cx = font->Extent(textString).width;
    }
    s.AdoptFont(s.WorkFont, font);
    key.fitHeight = s.FitHeight;
    key.madeTrial = true;
    s.RememberFit(std::move(key));
}

// A picture without auto fit: its colours and (unlike the old program) its own transparency, at its
// own size at (0, 0); what does not fit into the box is cut.
void CopyPicture(const Bitmap& picture, Bitmap& layer) {
    const int w = std::min(picture.Width(), layer.Width());
    const int h = std::min(picture.Height(), layer.Height());
    if (picture.HasAlpha()) layer.EnsureAlpha(255);
    for (int y = 0; y < h; ++y) {
        std::memcpy(layer.Row(y), picture.Row(y), std::size_t(w) * 3);
        if (picture.HasAlpha()) std::memcpy(layer.AlphaRow(y), picture.AlphaRow(y), std::size_t(w));
    }
}

// An auto-fitted picture: the layer covers the image; the picture is stretched into the rectangle
// at (ox, oy) of (W − 4 ox) × (H − 4 oy), its alpha there limited by the opacity.
void StretchPicture(RenderState& s, Bitmap& layer) {
    const int W = s.ImageWidth, H = s.ImageHeight;
    layer.Resize(W, H, s.BrushColor);
    if (layer.Empty()) return;
    layer.SetAlpha(255);
    const std::int64_t rw = std::int64_t(W) - 4 * std::int64_t(s.OffsetX);
    const std::int64_t rh = std::int64_t(H) - 4 * std::int64_t(s.OffsetY);
    const Bitmap& picture = s.PictureView.Picture();
    if (rw < 1 || rh < 1 || picture.Empty()) return;
    Bitmap::CheckSize(rw, rh);
    const Rect clip = ClipRect(Rect{s.OffsetX, s.OffsetY, int(rw), int(rh)}, W, H);
    if (clip.Empty()) return;
    const Bitmap scaled = Resampled(picture, int(rw), int(rh));
    const std::uint8_t opacity = static_cast<std::uint8_t>(LayerOpacity(s.Opacity));
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
        const int sy = y - s.OffsetY;
        const int sx = clip.x - s.OffsetX;
        std::memcpy(layer.Row(y) + std::size_t(clip.x) * 3, scaled.Row(sy) + std::size_t(sx) * 3,
                    std::size_t(clip.width) * 3);
        std::uint8_t* a = layer.AlphaRow(y) + clip.x;
        if (scaled.HasAlpha()) {
            const std::uint8_t* pa = scaled.AlphaRow(sy) + sx;
            for (int x = 0; x < clip.width; ++x) a[x] = std::min(pa[x], opacity);
        } else {
            std::memset(a, opacity, std::size_t(clip.width));
        }
    }
}

// Effect values render within the ranges the editor's controls offer; a project may carry others
// (hand-written or damaged), which the record keeps so that saving it again changes nothing.
int DrawnOutlineSize(const RenderState& s) { return std::clamp(s.OutlineSize, 1, 2); }
int DrawnVolumeSize(const RenderState& s) { return std::clamp(s.VolumeSize, 1, 5); }
int DrawnVolumeAngle(const RenderState& s) { return std::clamp(s.VolumeAngle, 0, 360); }

std::string Millions(double v) {
    return std::to_string(std::int64_t(std::ceil(std::min(v / 1e6, 1e15)))) + " million";
}

// The layer's size after each step of a render and the work of all of them, worked out before
// any is done, so that a render over the limits fails at once, naming the watermark.
class RenderBudget {
public:
    explicit RenderBudget(const RenderState& s) : name_(s.Name), limit_(Bitmap::PixelLimit()) {}

    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }
    double Pixels() const { return double(width_) * double(height_); }

    // A step that leaves the layer width × height (or needs a bitmap that large) and does `work`.
    void Step(const char* what, std::int64_t width, std::int64_t height, double work, bool isLayer = true) {
        if (double(width) * double(height) > double(limit_))
            Refuse(std::string(what) + " would make " + (isLayer ? "its layer " : "a bitmap ") +
                   std::to_string(width) + " x " + std::to_string(height) + " pixels, over the limit of " +
                   Megapixels(limit_));
        if (isLayer) width_ = width, height_ = height;
        Add(what, work);
    }
    void Add(const char* what, double work) {
        work_ += work;
        if (work > largestWork_) largestWork_ = work, largest_ = what;
    }
    void Effect(const char* what, const EffectCost& cost) { Step(what, cost.width, cost.height, cost.work); }
    double Work() const { return work_; }

    void Finish() const {
        if (work_ <= kMaxRenderWork) return;
        Refuse("too much work to render (about " + Millions(work_) + " units, mostly " + largest_ +
               "; the limit is " + Millions(kMaxRenderWork) + ")");
    }

private:
    static std::string Megapixels(std::int64_t v) {
        return v % 1'000'000 ? std::to_string(v) + " pixels" : std::to_string(v / 1'000'000) + " megapixels";
    }
    [[noreturn]] void Refuse(const std::string& reason) const {
        throw Error("Watermark \"" + name_ + "\": " + reason);
    }

    std::string name_;
    std::int64_t limit_;
    std::int64_t width_ = 0, height_ = 0;
    double work_ = 0, largestWork_ = -1;
    std::string largest_;
};

// The effects' part of the budget, in the order ApplyEffects runs them.
void PlanEffects(const RenderState& s, RenderBudget& b) {
    const std::int64_t limit = Bitmap::PixelLimit();
    if (!s.Background) b.Add("the background keying", b.Pixels());
    if (s.Outline) b.Effect("the outline", OutlineCost(b.Width(), b.Height(), DrawnOutlineSize(s), limit));
    if (s.Volume)
        b.Effect("the volume",
                 VolumeCost(b.Width(), b.Height(), DrawnVolumeSize(s), DrawnVolumeAngle(s), limit));
    if (s.Shadow)
        b.Effect("the shadow", SoftShadowCost(b.Width(), b.Height(), double(s.ShadowRadius), s.ShadowOffsetX,
                                              s.ShadowOffsetY, limit));
    if (s.FlipH) b.Add("the mirroring", b.Pixels());
    if (s.FlipV) b.Add("the mirroring", b.Pixels());
    if (s.Angle == 0) return;
    if (s.Angle % 90 == 0) {
        const bool swap = s.Angle % 180 != 0;
        b.Step("the rotation", swap ? b.Height() : b.Width(), swap ? b.Width() : b.Height(), b.Pixels());
        return;
    }
    // As Rotate sizes it: a padded copy, then the turned bitmap less the padding.
    const double t = s.Angle * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(t)), n = std::abs(std::sin(t));
    const double w = double(b.Width()), h = double(b.Height());
    const std::int64_t outW = std::max<std::int64_t>(std::llround(c * (w + 5) + n * (h + 5)) - 6, 0);
    const std::int64_t outH = std::max<std::int64_t>(std::llround(n * (w + 5) + c * (h + 5)) - 6, 0);
    b.Step("the rotation", b.Width() + 8, b.Height() + 7, (w + 8) * (h + 7), false);
    b.Step("the rotation", outW, outH, 16 * double(outW) * double(outH));
}

// Keying, the three effects, mirroring and rotation, in this order, on a non-empty layer.
void ApplyEffects(RenderState& s, Bitmap& bm) {
    if (bm.Empty()) return;
    if (!s.Background) KeyColor(bm, s.BrushColor);
    if (s.Outline) {
        s.SavedFontColor = s.FontColor;
        s.FontColor = s.OutlineColor;
        DrawOutline(bm, DrawnOutlineSize(s), s.OutlineColor);
        s.FontColor = s.SavedFontColor;
    }
    if (s.Volume) {
        s.SavedFontColor = s.FontColor;
        s.FontColor = s.VolumeColor;
        DrawVolume(bm, DrawnVolumeSize(s), s.VolumeColor, DrawnVolumeAngle(s));
        s.FontColor = s.SavedFontColor;
    }
    if (s.Shadow) AddSoftShadow(bm, double(s.ShadowRadius), s.ShadowOffsetX, s.ShadowOffsetY, s.ShadowColor);
    if (s.FlipH) FlipHorizontal(bm);
    if (s.FlipV) FlipVertical(bm);
    if (s.Angle != 0) bm = Rotate(bm, s.Angle, s.BrushColor);
}

}  // namespace

void MakeDrawingFont(RenderState& s, int width, int height, const std::string& face, int weight, int italic,
                     int /*escapement: always 0 for watermarks*/) {
    text::LogFont f = s.WorkFont;
    f.height = height;
    f.width = width;
    f.weight = weight;
    f.italic = italic != 0;
    f.face = LogFontFace(face);
    s.LogFont = f;
    s.WorkFont = f;
}

void SizeBox(RenderState& s, const std::string& textString) {
    int cx, cy, margin;
    if (IsText(s)) {
        const text::TextSize e = s.FontFor(s.WorkFont)->Extent(textString);
        cx = e.width;
        cy = e.height;
        margin = 20;
    } else {
        cx = s.PictureView.Picture().Width();
        cy = s.PictureView.Picture().Height();
        margin = 10;
    }
    if (s.ImageWidth < cx) cx = ClampToInt(std::int64_t(s.ImageWidth) - margin);
    if (s.ImageHeight < cy) cy = ClampToInt(std::int64_t(s.ImageHeight) - margin);
    s.TextExtent = {cx, cy};
    s.CurrentLayer.bitmap.Resize(cx, cy, s.BrushColor);
}

void PlaceLayer(RenderState& s) {
    const std::int64_t W = s.ImageWidth, H = s.ImageHeight;
    const std::int64_t cx = s.TextExtent.cx, cy = s.TextExtent.cy;
    const std::int64_t ox = s.OffsetX, oy = s.OffsetY;
    if (!IsDefaultPage(s)) {
        // A tiled layer lies at the offsets, whatever was placed before.
        s.LayerPosX = s.OffsetX;
        s.LayerPosY = s.OffsetY;
        return;
    }
    const std::int64_t left = ox, centreX = (W - cx) / 2 + ox, right = W - cx - ox;
    const std::int64_t top = oy, centreY = (H - cy) / 2 + oy, bottom = H - cy - oy;
    const std::string& p = s.Position;
    std::int64_t x = s.LayerPosX, y = s.LayerPosY;
    if (p == "LeftUp") x = left, y = top;
    else if (p == "Up") x = centreX, y = top;
    else if (p == "RightUp") x = right, y = top;
    else if (p == "Left") x = left, y = centreY;
    else if (p == "Center") x = centreX, y = centreY;
    else if (p == "Right") x = right, y = centreY;
    else if (p == "LeftDown") x = left, y = bottom;
    else if (p == "Down") x = centreX, y = bottom;
    else if (p == "RightDown") x = right, y = bottom;
    if (s.AutoFit) {
        if (IsText(s)) x = (W - cx) / 2, y = (H - cy) / 2;
        else x = ox, y = oy;
    }
    s.LayerPosX = ClampToInt(x);
    s.LayerPosY = ClampToInt(y);
}

namespace {

// A tile grid laid out but not drawn yet: the layer's size, the grid and, for text, the tile.
struct TilePlan {
    std::int64_t width = 0, height = 0;  // 0 or less: no layer
    TileGrid grid;
    TextTile text;
};

TilePlan PlanTiles(RenderState& s, const Bitmap& cell, RenderBudget& budget) {
    const std::int64_t W = s.ImageWidth, H = s.ImageHeight;
    TilePlan plan;
    plan.grid.pitchX = std::max<std::int64_t>(1, std::int64_t(cell.Width()) + s.TileSpaceX);
    plan.grid.pitchY = std::max<std::int64_t>(1, std::int64_t(cell.Height()) + s.TileSpaceY);
    plan.grid.columns = std::max<std::int64_t>(0, W / plan.grid.pitchX + 1);
    plan.grid.rows = std::max<std::int64_t>(0, H / plan.grid.pitchY + 1);
    plan.width = W - s.TileSpaceX - 20;
    plan.height = H - s.TileSpaceY - 20;
    if (plan.width > 0 && plan.height > 0 && IsText(s)) {
        // The text is drawn once, into a strip of its own: that has its size and work too.
        const text::TextSize extent = s.FontFor(s.WorkFont)->Extent(s.TextString);
        const auto [stripWidth, stripHeight] = TextTileStrip(extent.width, extent.height);
        budget.Step("the tiles", stripWidth, stripHeight, 4 * double(stripWidth) * double(stripHeight),
                    false);
        plan.text = MakeTextTile(*s.FontFor(s.WorkFont), s.TextString, s.FontColor, s.BrushColor);
    }
    return plan;
}

double TilesWork(const RenderState& s, const TilePlan& plan) {
    if (IsText(s)) return TextTilesWork(plan.text, plan.grid, plan.width, plan.height);
    return 6 * double(plan.width) * double(plan.height);
}

void DrawPlannedTiles(const RenderState& s, const TilePlan& plan, Bitmap& layer) {
    if (plan.width <= 0 || plan.height <= 0) {
        layer = Bitmap();
        return;
    }
    Bitmap::CheckSize(plan.width, plan.height);
    // The layer held only the brush colour before, so both resizes come down to a fresh fill;
    // text tiles paint what they leave uncovered in that colour themselves, in the same pass.
    if (IsText(s)) {
        layer = Bitmap::Uninitialized(int(plan.width), int(plan.height));
        DrawTextTiles(plan.text, s.FontColor, s.BrushColor, plan.grid, layer);
    } else {
        layer = Bitmap(int(plan.width), int(plan.height), s.BrushColor);
        DrawPictureTiles(s.PictureView.Picture(), plan.grid, layer);
    }
}

}  // namespace

void DrawTiles(RenderState& s, const Bitmap& cell, Bitmap& layer) {
    RenderBudget budget(s);
    DrawPlannedTiles(s, PlanTiles(s, cell, budget), layer);
}

namespace {

// Everything of a render but the drawing: the font, the box, the place, and the size and work of
// every step, refused at once when over the limits. Empty when there is nothing to draw.
struct PreparedLayer {
    std::optional<RenderBudget> budget;
    TilePlan tiles;
};

PreparedLayer PrepareLayer(RenderState& s) {
    Layer& layer = s.CurrentLayer;
    Bitmap& bm = layer.bitmap;
    bm = Bitmap();  // nothing of the previous content survives
    const bool text = IsText(s), defaultPage = IsDefaultPage(s);
    if (text && defaultPage) {
        s.FontItalic = s.ChosenFont.italic ? 1 : 0;
        s.FontWeight = s.ChosenFont.bold ? 1000 : 0;
        if (s.AutoFit) {
            AutoFitFont(s);
        } else {
            const int h = s.ChosenFont.height;
            MakeDrawingFont(s, WidthFor(h), h, s.ChosenFont.face, s.FontWeight, s.FontItalic, 0);
        }
    }
    layer.opacity = LayerOpacity(s.Opacity);
    SizeBox(s, s.TextString);
    PlaceLayer(s);
    layer.x = s.LayerPosX;
    layer.y = s.LayerPosY;
    PreparedLayer prepared;
    if (s.TextExtent.cx <= 0 || s.TextExtent.cy <= 0) {
        bm = Bitmap();  // no box: the layer contributes nothing
        return prepared;
    }
    RenderBudget& budget = prepared.budget.emplace(s);
    const Bitmap& picture = s.PictureView.Picture();
    if (!defaultPage) {
        s.TileCell = text ? bm : Bitmap();
        prepared.tiles = PlanTiles(s, text ? s.TileCell : picture, budget);
        const TilePlan& tiles = prepared.tiles;
        if (tiles.width <= 0 || tiles.height <= 0) {
            bm = Bitmap();  // no room for tiles: the layer contributes nothing
            prepared.budget.reset();
            return prepared;
        }
        budget.Step("the tiles", tiles.width, tiles.height, TilesWork(s, tiles));
    } else if (!text && s.AutoFit) {
        const double W = s.ImageWidth, H = s.ImageHeight;
        budget.Step("the fitted picture", s.ImageWidth, s.ImageHeight, 2 * W * H);
        const std::int64_t rw = std::int64_t(s.ImageWidth) - 4 * std::int64_t(s.OffsetX);
        const std::int64_t rh = std::int64_t(s.ImageHeight) - 4 * std::int64_t(s.OffsetY);
        if (rw >= 1 && rh >= 1)
            budget.Step("the fitted picture", rw, rh,
                        4 * double(rw) * double(rh) + double(picture.PixelCount()), false);
    } else {
        budget.Step(text ? "the text" : "the picture", s.TextExtent.cx, s.TextExtent.cy,
                    2 * double(s.TextExtent.cx) * double(s.TextExtent.cy));
    }
    PlanEffects(s, budget);
    budget.Finish();
    return prepared;
}

// The start of the render protocol: nothing of the previous watermark may carry over.
void BeginMark(RenderState& s, const Marks& mark, int imageWidth, int imageHeight) {
    // A record whose type or anchor names nothing known renders as a text at its offsets.
    s.IsPicture = false;
    s.LayerPosX = mark.OffsetX;
    s.LayerPosY = mark.OffsetY;
    s.ImageWidth = imageWidth;
    s.ImageHeight = imageHeight;
    s.CurrentLayer = Layer{};
    LoadMark(s, mark);
}

}  // namespace

void RenderLayer(RenderState& s) {
    const PreparedLayer prepared = PrepareLayer(s);
    if (!prepared.budget) return;
    Bitmap& bm = s.CurrentLayer.bitmap;
    if (IsText(s) && IsDefaultPage(s)) {
        s.FontFor(s.WorkFont)->TextOut(bm, 0, 0, s.TextString, s.FontColor, s.BrushColor);
    } else if (!IsDefaultPage(s)) {
        DrawPlannedTiles(s, prepared.tiles, bm);
    } else if (s.AutoFit) {
        StretchPicture(s, bm);
    } else {
        CopyPicture(s.PictureView.Picture(), bm);
    }
    ApplyEffects(s, bm);
}

double PlanMark(RenderState& s, const Marks& mark, int imageWidth, int imageHeight) {
    BeginMark(s, mark, imageWidth, imageHeight);
    const PreparedLayer prepared = PrepareLayer(s);
    s.CurrentLayer = Layer{};
    return prepared.budget ? prepared.budget->Work() : 0;
}

void CheckMarksWork(RenderState& s, const MarksList& marks, int imageWidth, int imageHeight) {
    double total = 0, most = -1;
    std::string heaviest;
    for (const Marks& mark : marks) {
        const double work = PlanMark(s, mark, imageWidth, imageHeight);
        total += work;
        if (work > most) most = work, heaviest = mark.Name;
    }
    if (total <= kMaxRenderWork) return;
    throw Error("The watermarks together are too much work to render (about " + Millions(total) +
                " units, the most for \"" + heaviest + "\"; the limit is " + Millions(kMaxRenderWork) + ")");
}

Layer RenderMark(RenderState& s, const Marks& mark, int imageWidth, int imageHeight) {
    BeginMark(s, mark, imageWidth, imageHeight);
    RenderLayer(s);
    Layer finished = std::move(s.CurrentLayer);
    s.CurrentLayer = Layer{};  // a moved-from bitmap is not a valid empty one
    return finished;
}

}  // namespace velmora::marks
