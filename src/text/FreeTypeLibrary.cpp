/*
 * Starts one FreeType library for the whole process and opens and closes memory faces under its
 * mutex. Each face's deleter holds a shared pointer to the library, so the library outlives every
 * face, even during exit.
 */
#include "text/FreeTypeLibrary.h"

#include "base/Error.h"

namespace velmora::text::detail {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) throw Error("The font engine (FreeType) cannot start");
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(library); }

std::shared_ptr<FreeTypeLibrary> SharedFreeType() {
    static const std::shared_ptr<FreeTypeLibrary> shared = std::make_shared<FreeTypeLibrary>();
    return shared;
}

void FaceDeleter::operator()(FT_Face face) const {
    if (!face) return;
    std::lock_guard lock(owner->mutex);
    FT_Done_Face(face);
}

FacePtr OpenMemoryFace(const std::string& bytes, int index) {
    auto library = SharedFreeType();
    FT_Face face = nullptr;
    {
        std::lock_guard lock(library->mutex);
        // FreeType reads the font bytes in place, so the caller must keep `bytes` alive for as
        // long as the face.
        if (FT_New_Memory_Face(library->library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               FT_Long(bytes.size()), index, &face) != 0)
            face = nullptr;
    }
    return FacePtr(face, FaceDeleter{std::move(library)});
}

}  // namespace velmora::text::detail
