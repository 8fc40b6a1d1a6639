#include "text/FaceLookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "text/FreeTypeLibrary.h"

namespace velmora::text::detail {
namespace {

// The average character width as the older OS/2 tables define it: lowercase letters and the
// blank weighted by their frequency in English. Newer tables average every glyph instead, which
// for large fonts (Cyrillic, Greek, symbols) is far wider than the Latin text drawn with them;
// the metric-compatible substitutes of the common desktop fonts give the desktop fonts' own
// values this way (Liberation Serif 821 units, as Times New Roman). 0 when a letter is missing.
int WeightedLowercaseWidth(FT_Face face) {
    static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                         56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    long sum = 0;
    for (int i = 0; i < 27; ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, i < 26 ? FT_ULong('a' + i) : FT_ULong(' '));
        FT_Fixed advance = 0;
        if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
        sum += long(advance) * kWeights[i];
    }
    return int(sum / 1000);
}

FaceMetrics ReadMetrics(FT_Face face) {
    FaceMetrics m;
    m.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        m.winAscent = os2->usWinAscent;
        m.winDescent = os2->usWinDescent;
    } else {
        m.winAscent = face->ascender;
        m.winDescent = -face->descender;
    }
    if (m.winAscent + m.winDescent <= 0) {  // a font without vertical metrics: one em, 80/20
        m.winAscent = m.unitsPerEm * 4 / 5;
        m.winDescent = m.unitsPerEm - m.winAscent;
    }
    m.avgCharWidth = WeightedLowercaseWidth(face);
    if (m.avgCharWidth <= 0)
        m.avgCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                             ? os2->xAvgCharWidth
                             : m.unitsPerEm / 2;
    return m;
}

}  // namespace

std::shared_ptr<const FaceSource> FaceSource::Load(const std::string& path, int index) {
    std::shared_ptr<FaceSource> source(new FaceSource);
    source->path_ = path;
    source->index_ = index;
    source->bytes_ = ReadWholeFile(path);
    {
        FacePtr face = OpenMemoryFace(source->bytes_, index);
        if (!face || !FT_IS_SCALABLE(face.get()))
            throw Error(path + ": not a usable scalable font");
        source->metrics_ = ReadMetrics(face.get());
    }
    // The blob points into bytes_, which lives as long as the face.
    hb_blob_t* blob = hb_blob_create(source->bytes_.data(), unsigned(source->bytes_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    source->hbFace_ = hb_face_create(blob, unsigned(index));
    hb_blob_destroy(blob);
    hb_face_make_immutable(source->hbFace_);
    return source;
}

FaceSource::~FaceSource() { hb_face_destroy(hbFace_); }

namespace {

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Fontconfig's configuration is not safe to use from several threads at once; all lookups go
// through this one lock, and their results are cached so the lock is rarely contended.
struct Lookup {
    std::mutex mutex;
    FcConfig* config = nullptr;
    std::map<std::tuple<std::string, bool, bool>, ResolvedFace> resolved;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FaceSource>> files;

    // Fontconfig keeps allocations only the configuration frees; release them at exit so leak
    // checkers stay quiet about fonts.
    ~Lookup() {
        if (config) FcConfigDestroy(config);
    }

    std::shared_ptr<const FaceSource> File(const std::string& path, int index) {
        auto key = std::make_pair(path, index);
        if (auto it = files.find(key); it != files.end()) return it->second;
        auto source = FaceSource::Load(path, index);
        files.emplace(key, source);
        return source;
    }
};

Lookup& TheLookup() {
    static Lookup lookup;
    return lookup;
}

std::string StringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int IntOf(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

}  // namespace

ResolvedFace ResolveFace(const std::string& family, bool bold, bool italic) {
    Lookup& lookup = TheLookup();
    std::lock_guard lock(lookup.mutex);
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = lookup.resolved.find(key); it != lookup.resolved.end()) return it->second;

    if (!lookup.config) {
        lookup.config = FcInitLoadConfigAndFonts();
        if (!lookup.config) throw Error("The font configuration (fontconfig) cannot be loaded");
    }
    std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
    if (!family.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(lookup.config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // The sorted list rather than the single best match: when the best file turns out unusable
    // (unreadable, a bitmap font) the next candidate serves.
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FcFontSetDeleter> fonts(
        FcFontSort(lookup.config, pattern.get(), FcTrue, nullptr, &result));
    std::string firstProblem;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        std::string path = StringOf(font, FC_FILE);
        if (path.empty()) continue;
        try {
            ResolvedFace face;
            face.source = lookup.File(path, IntOf(font, FC_INDEX, 0));
            face.family = StringOf(font, FC_FAMILY);
            face.synthesiseBold = bold && IntOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
            face.synthesiseItalic = italic && IntOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
            lookup.resolved.emplace(key, face);
            return face;
        } catch (const Error& e) {
            if (firstProblem.empty()) firstProblem = e.what();
        }
    }
    throw Error("No usable font for \"" + family + "\"" +
                (firstProblem.empty() ? std::string() : " (" + firstProblem + ")"));
}

}  // namespace velmora::text::detail
