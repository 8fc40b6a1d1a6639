#pragma once
// Decoded picture watermarks, shared read-only between every renderer state that shows them: the
// workers of a run hold one decode of each picture between them, not one each.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "imaging/Bitmap.h"

namespace velmora::marks {

class PictureStore {
public:
    using Picture = std::shared_ptr<const Bitmap>;

    // The picture of `path`, decoded once for as long as anyone holds it; a file whose time or
    // size changed since is read again. Safe from several threads: a second caller asking for a
    // picture being decoded waits for that decode. Throws Error naming the file when it cannot
    // be read.
    Picture Load(const std::string& path);

    // The store every renderer state uses unless given another.
    static PictureStore& Shared();

private:
    struct Entry {
        std::mutex loading;  // held while this path decodes
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::weak_ptr<const Bitmap> picture;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace velmora::marks
