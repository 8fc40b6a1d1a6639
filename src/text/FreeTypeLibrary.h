#pragma once
// One FreeType library for the whole process. FreeType allows faces of one library to be used on
// different threads at once as long as creating and destroying faces is serialised; `mutex` does
// that. Everything that keeps a face keeps the library alive too, so destruction order at exit
// does not matter.
#include <memory>
#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace velmora::text::detail {

struct FreeTypeLibrary {
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library library = nullptr;
    std::mutex mutex;  // held around FT_New_*Face and FT_Done_Face
};

std::shared_ptr<FreeTypeLibrary> SharedFreeType();

// A face made from memory under the library lock; released the same way.
struct FaceDeleter {
    std::shared_ptr<FreeTypeLibrary> owner;
    void operator()(FT_Face face) const;
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;
// Returns an empty pointer when FreeType cannot open the face.
FacePtr OpenMemoryFace(const std::string& bytes, int index);

}  // namespace velmora::text::detail
