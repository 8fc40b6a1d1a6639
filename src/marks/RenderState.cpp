/*
 * Keeps a render state's drawing fonts, decoded pictures and auto-fit results, each in a bounded
 * vector searched linearly. FontFor returns the cached font for an equal description or makes and
 * stores one; AdoptFont stores a font made elsewhere, replacing any equal entry. LoadPicture
 * decodes through the shared store and keeps recently used pictures. The font and fit caches empty
 * entirely when full, while the picture list drops its oldest entry.
 */
#include "marks/RenderState.h"

#include <tuple>

#include "base/Error.h"

namespace velmora::marks {

namespace {
// Enough for the fonts of a project; beyond it the cache starts over.
constexpr std::size_t kMaxFonts = 64;
constexpr std::size_t kMaxPictures = 16;
constexpr std::size_t kMaxFits = 256;

bool SameFont(const text::LogFont& a, const text::LogFont& b) {
    return std::tie(a.height, a.width, a.weight, a.italic, a.face) ==
           std::tie(b.height, b.width, b.weight, b.italic, b.face);
}
}  // namespace

std::string LogFontFace(const std::string& face) {
    // Past 31 bytes, step back over UTF-8 continuation bytes (10xxxxxx): if byte 31 continues a
    // character that starts at byte 30, n becomes 30 and 30 bytes are kept.
    if (face.size() <= 31) return face;
    std::size_t n = 31;
    while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    return face.substr(0, n);
}

RenderState::RenderState(PictureStore& pictures) : pictureStore_(pictures) {}
RenderState::~RenderState() = default;

std::shared_ptr<const text::DrawingFont> RenderState::FontFor(const text::LogFont& description) {
    for (const FontEntry& e : fonts_)
        if (SameFont(e.description, description)) return e.font;
    if (fonts_.size() >= kMaxFonts) fonts_.clear();
    auto font = text::DrawingFont::Make(description);
    fonts_.push_back({description, font});
    return font;
}

void RenderState::AdoptFont(const text::LogFont& description,
                            std::shared_ptr<const text::DrawingFont> font) {
    for (FontEntry& e : fonts_)
        if (SameFont(e.description, description)) {
            e.font = std::move(font);
            return;
        }
    if (fonts_.size() >= kMaxFonts) fonts_.clear();
    fonts_.push_back({description, std::move(font)});
}

void RenderState::LoadPicture(const std::string& path) {
    if (path.empty()) throw Error("Cannot open picture: no file name given");
    PictureStore::Picture picture = pictureStore_.Load(path);  // throws Error naming the file
    // Removing an earlier entry for this path moves it to the back, so the front stays the least
    // recently loaded, which is the one evicted.
    std::erase_if(pictures_, [&](const auto& held) { return held.first == path; });
    if (pictures_.size() >= kMaxPictures) pictures_.erase(pictures_.begin());
    pictures_.emplace_back(path, picture);
    // Reached only when Load did not throw, so a failed load leaves PictureView unchanged.
    PictureView.bitmap = std::move(picture);
    PictureView.path = path;
}

const RenderState::FitMemo* RenderState::FindFit(const FitMemo& key) const {
    for (const FitMemo& m : fits_)
        if (m.target == key.target && m.bound == key.bound && m.weight == key.weight &&
            m.italic == key.italic && m.face == key.face && m.text == key.text)
            return &m;
    return nullptr;
}

void RenderState::RememberFit(FitMemo memo) {
    if (fits_.size() >= kMaxFits) fits_.clear();
    fits_.push_back(std::move(memo));
}

}  // namespace velmora::marks
